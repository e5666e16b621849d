import flash.text.TextField;
import flash.text.TextFormat;

/**
	Test movie for the Quillmoor host.

	It speaks the game's command channel and runs in one of three modes, chosen by its
	FlashVars:

	- `bench=N`: N round trips of "ReadConfigData" as fast as the host answers, then
	  "benchDone" with N. Every call received is echoed. Nothing is drawn but one line.
	- `script=[[command, argument], ...]` (JSON): the steps are played in order, then
	  "scriptDone" with the number of steps (see ScriptRunner). Every call received is
	  echoed. A script that cannot be read gives "scriptError" instead.
	- otherwise interactive: one button per command, sending the text of the argument
	  field, the button OpenLink, which opens that text as a link in a new window, and a
	  log of the traffic. `echo=1` turns the echo on here as well.

	Echo: every call the host makes is sent straight back with the command
	"echo:" + function name and the argument exactly as it arrived.

	Whatever the mode, the movie registers its functions first and then sends
	"movieReady" with an empty argument, before any other command.

	Outside the benchmark, every mouse button and key that reaches the movie is reported
	with the command "input" (see InputReport).
**/
class Main {
	static var channel:Channel;
	static var console:Console;

	static function main() {
		var root = flash.Lib.current;
		var params:Dynamic = root.loaderInfo.parameters;
		var script:Null<String> = param(params, "script");
		var bench:Null<String> = param(params, "bench");
		var echo = param(params, "echo") == "1";

		channel = new Channel();
		var failure = channel.open();

		if (bench != null) {
			var total = Std.parseInt(StringTools.trim(bench));
			if (total == null || total < 0)
				total = 0;
			root.addChild(caption("Benchmark: " + total + " round trips"));
			var loop = new BenchLoop(channel, total);
			channel.echo = true;
			channel.onCall = loop.called;
			channel.send("movieReady", "");
			loop.start();
			return;
		}

		var status = if (failure != null) failure else if (script != null) "Scripted mode: every call from the host is echoed back" else if (echo) "Interactive mode, echo on: every call from the host is echoed back" else "Interactive mode: type an argument, then click a command to send it";
		console = new Console(channel, status);
		root.addChild(console);
		new InputReport(channel).listen(root.stage);
		console.focusInput();
		if (failure != null)
			console.note(failure);

		if (script != null) {
			channel.echo = true;
			channel.send("movieReady", "");
			var runner = ScriptRunner.create(channel, root, script);
			if (runner == null)
				return;
			console.note("running " + runner.length + " steps");
			channel.onCall = runner.called;
			runner.start();
			return;
		}

		channel.echo = echo;
		channel.send("movieReady", "");
	}

	/** A FlashVars value as given, or null when it is absent. **/
	static function param(params:Dynamic, name:String):Null<String> {
		if (params == null || !Reflect.hasField(params, name))
			return null;
		var value:Dynamic = Reflect.field(params, name);
		return value == null ? null : Std.string(value);
	}

	static function caption(text:String):TextField {
		var field = new TextField();
		field.defaultTextFormat = new TextFormat("_sans", 16, 0xE6EAF0);
		field.selectable = false;
		field.mouseEnabled = false;
		field.autoSize = flash.text.TextFieldAutoSize.LEFT;
		field.text = text;
		field.x = 24;
		field.y = 24;
		return field;
	}
}
