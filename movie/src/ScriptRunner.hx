import flash.events.Event;
import flash.events.TimerEvent;
import flash.utils.Timer;

/**
	Plays a fixed list of commands against the host, for end-to-end tests.

	Each step is sent in turn. A step whose third element is "nowait" is sent and the
	next one follows at once, in the same frame, so that several commands are in flight
	together. After a command that the host answers, the runner waits for that answer (at most ANSWER_TIMEOUT_MS, then reports "scriptTimeout" with the
	command name and moves on); after any other command it moves on at the next frame.
	When the last step is done it reports "scriptDone" with the number of steps.
**/
class ScriptRunner {
	static inline var ANSWER_TIMEOUT_MS = 10000;

	var channel:Channel;
	var steps:Array<{command:String, arg:String, wait:Bool}>;
	var next = 0;
	var finished = false;

	/** The answer being waited for, or null. **/
	var awaited:Null<String> = null;
	var awaitedCommand:String = "";
	/** True from sending a command without an answer until the next frame. **/
	var frameWait = false;
	/** Guards against re-entry: an answer may arrive while a command is being sent. **/
	var pumping = false;

	var timer:Timer;
	var ticker:flash.display.DisplayObject;

	/**
		Parses the steps; returns null and reports "scriptError" when the text is not a
		JSON array of [command, argument] pairs.
	**/
	public static function create(channel:Channel, ticker:flash.display.DisplayObject, json:String):Null<ScriptRunner> {
		var parsed:Dynamic;
		try {
			parsed = haxe.Json.parse(json);
		} catch (e:flash.errors.Error) {
			channel.send("scriptError", "script is not valid JSON: " + e.message);
			return null;
		}
		if (!Std.isOfType(parsed, Array)) {
			channel.send("scriptError", "script is not a JSON array");
			return null;
		}
		var raw:Array<Dynamic> = parsed;
		var steps = [];
		for (i in 0...raw.length) {
			var step:Dynamic = raw[i];
			if (!Std.isOfType(step, Array) || step.length < 1 || !Std.isOfType(step[0], String)) {
				channel.send("scriptError", "step " + (i + 1) + " is not [command, argument]");
				return null;
			}
			var arg:Dynamic = step.length > 1 ? step[1] : "";
			steps.push({
				command: (step[0] : String),
				arg: arg == null ? "" : Std.isOfType(arg, String) ? (arg : String) : Std.string(arg),
				wait: !(step.length > 2 && step[2] == "nowait")
			});
		}
		return new ScriptRunner(channel, ticker, steps);
	}

	function new(channel:Channel, ticker:flash.display.DisplayObject, steps:Array<{command:String, arg:String, wait:Bool}>) {
		this.channel = channel;
		this.ticker = ticker;
		this.steps = steps;
		timer = new Timer(ANSWER_TIMEOUT_MS, 1);
		timer.addEventListener(TimerEvent.TIMER_COMPLETE, timedOut);
	}

	public var length(get, never):Int;

	function get_length()
		return steps.length;

	public function start():Void {
		ticker.addEventListener(Event.ENTER_FRAME, frame);
		pump();
	}

	/** To be called with every call the host makes into the movie. **/
	public function called(fnName:String, arg:String):Void {
		if (awaited != null && fnName == awaited) {
			awaited = null;
			timer.reset();
			pump();
		}
	}

	function frame(_:Event):Void {
		if (frameWait) {
			frameWait = false;
			pump();
		}
	}

	function timedOut(_:TimerEvent):Void {
		if (awaited == null)
			return;
		awaited = null;
		channel.send("scriptTimeout", awaitedCommand);
		pump();
	}

	function pump():Void {
		if (pumping || finished)
			return;
		pumping = true;
		while (awaited == null && !frameWait && next < steps.length) {
			var step = steps[next++];
			var answer = Channel.answerOf(step.command);
			// The wait is set up before sending, so an answer that comes early is not missed.
			if (!step.wait) {
				// In flight with the steps that follow.
			} else if (answer != null) {
				awaited = answer;
				awaitedCommand = step.command;
				timer.reset();
				timer.start();
			} else {
				frameWait = true;
			}
			channel.send(step.command, step.arg);
		}
		if (awaited == null && !frameWait && next >= steps.length) {
			finished = true;
			ticker.removeEventListener(Event.ENTER_FRAME, frame);
			channel.send("scriptDone", Std.string(steps.length));
		}
		pumping = false;
	}
}
