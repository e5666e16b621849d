import flash.display.Sprite;
import flash.events.MouseEvent;
import flash.text.TextField;
import flash.text.TextFieldAutoSize;
import flash.text.TextFormat;
import flash.text.TextFormatAlign;

/** A flat push button with a text label. **/
class CommandButton extends Sprite {
	static inline var FACE = 0x2C3950;
	static inline var FACE_HOVER = 0x3B4D6B;
	static inline var FACE_DOWN = 0x4E6FA3;
	static inline var EDGE = 0x5A6B8C;

	public var label(default, null):String;

	var w:Float;
	var h:Float;
	var hover = false;
	var down = false;

	public function new(label:String, width:Float, height:Float, onClick:String->Void) {
		super();
		this.label = label;
		this.name = label;
		w = width;
		h = height;

		var text = new TextField();
		text.defaultTextFormat = new TextFormat("_sans", 14, 0xF0F3F8, false, null, null, null, null, TextFormatAlign.CENTER);
		text.selectable = false;
		text.mouseEnabled = false;
		text.width = w;
		text.autoSize = TextFieldAutoSize.CENTER;
		text.text = label;
		text.y = Math.round((h - text.height) / 2);
		addChild(text);

		buttonMode = true;
		useHandCursor = true;
		mouseChildren = false;
		addEventListener(MouseEvent.ROLL_OVER, function(_) { hover = true; paint(); });
		addEventListener(MouseEvent.ROLL_OUT, function(_) { hover = false; down = false; paint(); });
		addEventListener(MouseEvent.MOUSE_DOWN, function(_) { down = true; paint(); });
		addEventListener(MouseEvent.MOUSE_UP, function(_) { down = false; paint(); });
		addEventListener(MouseEvent.CLICK, function(_) onClick(label));
		paint();
	}

	function paint():Void {
		graphics.clear();
		graphics.lineStyle(1, EDGE);
		graphics.beginFill(down ? FACE_DOWN : hover ? FACE_HOVER : FACE);
		graphics.drawRoundRect(0, 0, w, h, 8, 8);
		graphics.endFill();
	}
}
