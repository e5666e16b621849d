import flash.events.KeyboardEvent;
import flash.events.MouseEvent;

/**
	Tells the host which mouse buttons and keys reached the movie, so that a test can see
	what got through the host's input filter. Each event goes out as the command "input"
	with one of:

	- `mouseDown left X Y`, `mouseUp left X Y` (stage coordinates, whole pixels)
	- `rightMouseDown X Y`, `rightMouseUp X Y`, `rightClick X Y`
	- `middleMouseDown X Y`, `middleMouseUp X Y`
	- `keyDown CODE CHAR ctrl=0|1`, `keyUp CODE CHAR ctrl=0|1`: the key code, the character
	  typed (`none` when it is not a printable one) and whether Ctrl was down; then ` left`,
	  ` right` or ` numpad` for a key whose location is not the standard one

	Listening for the right button is itself a signal to the player: it then opens no menu
	of its own for a right click, whatever reaches it.
**/
class InputReport {
	var channel:Channel;

	public function new(channel:Channel) {
		this.channel = channel;
	}

	public function listen(stage:flash.display.Stage):Void {
		stage.addEventListener(MouseEvent.MOUSE_DOWN, function(e:MouseEvent) mouse("mouseDown left", e));
		stage.addEventListener(MouseEvent.MOUSE_UP, function(e:MouseEvent) mouse("mouseUp left", e));
		stage.addEventListener(MouseEvent.RIGHT_MOUSE_DOWN, function(e:MouseEvent) mouse("rightMouseDown", e));
		stage.addEventListener(MouseEvent.RIGHT_MOUSE_UP, function(e:MouseEvent) mouse("rightMouseUp", e));
		stage.addEventListener(MouseEvent.RIGHT_CLICK, function(e:MouseEvent) mouse("rightClick", e));
		stage.addEventListener(MouseEvent.MIDDLE_MOUSE_DOWN, function(e:MouseEvent) mouse("middleMouseDown", e));
		stage.addEventListener(MouseEvent.MIDDLE_MOUSE_UP, function(e:MouseEvent) mouse("middleMouseUp", e));
		stage.addEventListener(KeyboardEvent.KEY_DOWN, function(e:KeyboardEvent) key("keyDown", e));
		stage.addEventListener(KeyboardEvent.KEY_UP, function(e:KeyboardEvent) key("keyUp", e));
	}

	function mouse(what:String, e:MouseEvent):Void {
		channel.send("input", what + " " + Std.int(e.stageX) + " " + Std.int(e.stageY));
	}

	function key(what:String, e:KeyboardEvent):Void {
		var code = e.charCode;
		var char = if (code > 32 && code < 127) String.fromCharCode(code) else "none";
		var side = switch (e.keyLocation) {
			case flash.ui.KeyLocation.LEFT: " left";
			case flash.ui.KeyLocation.RIGHT: " right";
			case flash.ui.KeyLocation.NUM_PAD: " numpad";
			default: "";
		}
		channel.send("input", what + " " + e.keyCode + " " + char + " ctrl=" + (e.ctrlKey ? "1" : "0") + side);
	}
}
