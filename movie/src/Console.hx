import flash.display.Sprite;
import flash.text.TextField;
import flash.text.TextFieldType;
import flash.text.TextFormat;

/**
	The screen a person sees: a title, the argument to send, one button per command and a
	log of the traffic in both directions.
**/
class Console extends Sprite {
	static inline var WIDTH = 1024;
	static inline var HEIGHT = 768;
	static inline var MARGIN = 24;
	static inline var BACKGROUND = 0x1B2230;
	static inline var PANEL = 0x10151F;
	static inline var EDGE = 0x5A6B8C;
	static inline var TEXT = 0xE6EAF0;
	static inline var DIM = 0x9AA7BB;

	/** Lines kept in the log; older ones scroll away for good. **/
	static inline var LOG_LINES = 400;
	/** Characters of an argument shown in the log; the rest is counted, not shown. **/
	static inline var LOG_ARG_CHARS = 800;
	/** The button that opens the argument as a link in a new window. **/
	public static inline var LINK_BUTTON = "OpenLink";
	static inline var LINK_WIDTH = 120;

	var channel:Channel;
	var input:TextField;
	var log:TextField;
	var lines:Array<String> = [];

	public function new(channel:Channel, status:String) {
		super();
		this.channel = channel;

		graphics.beginFill(BACKGROUND);
		graphics.drawRect(0, 0, WIDTH, HEIGHT);
		graphics.endFill();

		var title = label("Quillmoor host test movie", 26, TEXT, true);
		title.x = MARGIN;
		title.y = 14;
		addChild(title);

		var info = label(status, 13, DIM, false);
		info.x = MARGIN;
		info.y = 52;
		addChild(info);

		var argLabel = label("Argument", 14, TEXT, false);
		argLabel.x = MARGIN;
		argLabel.y = 88;
		addChild(argLabel);

		input = new TextField();
		input.type = TextFieldType.INPUT;
		input.defaultTextFormat = new TextFormat("_typewriter", 15, TEXT, null, null, null, null, null, null, 6, 6);
		input.border = true;
		input.borderColor = EDGE;
		input.background = true;
		input.backgroundColor = PANEL;
		input.multiline = false;
		input.wordWrap = false;
		input.x = MARGIN + 96;
		input.y = 84;
		input.height = 28;
		input.width = WIDTH - 2 * MARGIN - 96 - LINK_WIDTH - 8;
		input.name = "argument";
		// What the field holds after each change, for whoever tests typing into it.
		input.addEventListener(flash.events.Event.CHANGE, function(_) channel.send("fieldText", input.text));
		addChild(input);

		// Not a command: the argument is a link, opened the way any movie opens one.
		var link = new CommandButton(LINK_BUTTON, LINK_WIDTH, 28, openLink);
		link.x = WIDTH - MARGIN - LINK_WIDTH;
		link.y = 84;
		addChild(link);

		// Twelve buttons, two rows of six, in the order of the command table.
		var columns = 6;
		var gap = 8;
		var bw = (WIDTH - 2 * MARGIN - (columns - 1) * gap) / columns;
		var bh = 34;
		for (i in 0...Channel.COMMANDS.length) {
			var button = new CommandButton(Channel.COMMANDS[i], bw, bh, sendCommand);
			button.x = MARGIN + (i % columns) * (bw + gap);
			button.y = 128 + Std.int(i / columns) * (bh + gap);
			addChild(button);
		}

		var logLabel = label("Log   (> sent to the host,  < received from the host;  CR and LF shown as \\r \\n)", 13, DIM, false);
		logLabel.x = MARGIN;
		logLabel.y = 218;
		addChild(logLabel);

		log = new TextField();
		log.defaultTextFormat = new TextFormat("_typewriter", 13, TEXT, null, null, null, null, null, null, 6, 6);
		log.multiline = true;
		log.wordWrap = true;
		log.border = true;
		log.borderColor = EDGE;
		log.background = true;
		log.backgroundColor = PANEL;
		log.mouseWheelEnabled = true;
		log.x = MARGIN;
		log.y = 240;
		log.width = WIDTH - 2 * MARGIN;
		log.height = HEIGHT - 240 - MARGIN;
		log.name = "log";
		addChild(log);

		channel.monitor = traffic;
	}

	/** Gives the keyboard to the argument field. **/
	public function focusInput():Void {
		if (stage != null)
			stage.focus = input;
	}

	public function note(text:String):Void {
		append("# " + text);
	}

	function sendCommand(command:String):Void {
		channel.send(command, input.text);
	}

	function openLink(_:String):Void {
		var url = input.text;
		note("opening the link " + url);
		try {
			flash.Lib.getURL(new flash.net.URLRequest(url), "_blank");
		} catch (e:flash.errors.Error) {
			note("the player refused the link: " + e.message);
		}
	}

	function traffic(outbound:Bool, name:String, arg:String):Void {
		append((outbound ? "> " : "< ") + name + " " + readable(arg));
	}

	function append(line:String):Void {
		lines.push(line);
		if (lines.length > LOG_LINES)
			lines.splice(0, lines.length - LOG_LINES);
		log.text = lines.join("\n");
		log.scrollV = log.maxScrollV;
	}

	/** The argument as a person should see it: control characters spelled out, long text cut. **/
	static function readable(arg:String):String {
		var shown = arg.length > LOG_ARG_CHARS ? arg.substr(0, LOG_ARG_CHARS) : arg;
		var out = new StringBuf();
		for (i in 0...shown.length) {
			var c = shown.charCodeAt(i);
			switch (c) {
				case 13: out.add("\\r");
				case 10: out.add("\\n");
				case 9: out.add("\\t");
				default:
					if (c < 32 || c == 127)
						out.add("\\x" + StringTools.hex(c, 2));
					else
						out.addChar(c);
			}
		}
		if (arg.length > LOG_ARG_CHARS)
			out.add(" ... (" + arg.length + " characters in all)");
		return out.toString();
	}

	static function label(text:String, size:Int, colour:Int, bold:Bool):TextField {
		var field = new TextField();
		field.defaultTextFormat = new TextFormat("_sans", size, colour, bold);
		field.selectable = false;
		field.mouseEnabled = false;
		field.autoSize = flash.text.TextFieldAutoSize.LEFT;
		field.text = text;
		return field;
	}
}
