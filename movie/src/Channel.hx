import flash.external.ExternalInterface;

/**
	The movie's end of the command channel to the host.

	Outbound, a command is a name and one argument string raised with fscommand.
	Inbound, the host calls one of the movie functions registered here, always with
	one string argument. Arguments travel untouched in both directions: nothing is
	trimmed, unescaped or decoded.

	Note on errors, for the whole movie: catch only flash.errors.Error and never throw a
	Haxe value. Haxe's own exception wrapper asks the player for a stack trace, which
	release players (Ruffle among them) do not give, and then fails with a null reference
	inside the catch itself.
**/
class Channel {
	/** The commands the host serves. **/
	public static var COMMANDS:Array<String> = [
		"GetPlayerList", "CreatePlayer", "LoadLevelData", "SaveLevelData", "DeletePlayer", "quit",
		"game_fullscrn", "ReadHighScores", "SaveHighScores", "ShowSurvey", "ReadConfigData",
		"WriteConfigData"
	];

	/** The movie functions the host calls. **/
	public static var FUNCTIONS:Array<String> = [
		"PlayerLoadComplete", "LevelLoadComplete", "HSReadComplete", "ConfigDataReadComplete",
		"SwitchFullscreenMarker", "notifyGame"
	];

	/** The function that answers a command, or null for a command that gets no answer. **/
	public static function answerOf(command:String):Null<String> {
		return switch (command) {
			case "GetPlayerList": "PlayerLoadComplete";
			case "LoadLevelData": "LevelLoadComplete";
			case "ReadHighScores": "HSReadComplete";
			case "ReadConfigData": "ConfigDataReadComplete";
			default: null;
		}
	}

	/** When set, every call received is sent straight back as "echo:" + function name. **/
	public var echo:Bool = false;

	/** Sees every command sent and every call received, in order (for the on-screen log). **/
	public var monitor:Null<(outbound:Bool, name:String, arg:String) -> Void>;

	/** Hears every call received, after it has been echoed. **/
	public var onCall:Null<(fnName:String, arg:String) -> Void>;

	public var isOpen(default, null):Bool = false;

	public function new() {}

	/**
		Registers every movie function with the player. Returns an error message, or null
		when the channel is open.
	**/
	public function open():Null<String> {
		if (!ExternalInterface.available)
			return "ExternalInterface is not available: the host cannot call the movie";
		try {
			for (fnName in FUNCTIONS)
				register(fnName);
		} catch (e:flash.errors.Error) {
			return "registering the movie functions failed: " + e.message;
		}
		isOpen = true;
		return null;
	}

	public function send(command:String, arg:String):Void {
		if (monitor != null)
			monitor(true, command, arg);
		flash.Lib.fscommand(command, arg);
	}

	function register(fnName:String):Void {
		// Any number of arguments is accepted: a call with too many or none must not throw
		// inside the player.
		ExternalInterface.addCallback(fnName, Reflect.makeVarArgs(function(args:Array<Dynamic>):Dynamic {
			received(fnName, args.length > 0 ? args[0] : null);
			return null;
		}));
	}

	function received(fnName:String, value:Dynamic):Void {
		var arg:String = if (value == null) "" else if (Std.isOfType(value, String)) value else Std.string(value);
		try {
			if (echo)
				flash.Lib.fscommand("echo:" + fnName, arg);
			if (monitor != null) {
				monitor(false, fnName, arg);
				if (echo)
					monitor(true, "echo:" + fnName, arg);
			}
			if (onCall != null)
				onCall(fnName, arg);
		} catch (e:flash.errors.Error) {
			flash.Lib.trace("error while handling " + fnName + ": " + e.message);
		}
	}
}
