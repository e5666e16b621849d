import flash.external.ExternalInterface;

/**
	A movie that asks its host for things before it can hear the answers, as a movie does that
	registers its functions on a later frame than its first command.

	At once it raises ReadConfigData, GetPlayerList, ReadConfigData and ReadHighScores. After
	FlashVar `after` milliseconds (1500 when absent) it registers ConfigDataReadComplete,
	SwitchFullscreenMarker and notifyGame and raises "registered" "1"; as long again later,
	PlayerLoadComplete, and raises "registered" "2". It never registers HSReadComplete. Every
	call it receives is raised back as "echo:" + the function's name, with the argument.
**/
class Late {
	static function main() {
		var params:Dynamic = flash.Lib.current.loaderInfo.parameters;
		var after = Std.parseInt(param(params, "after"));
		if (after == null)
			after = 1500;
		for (command in ["ReadConfigData", "GetPlayerList", "ReadConfigData", "ReadHighScores"])
			flash.Lib.fscommand(command, "");
		haxe.Timer.delay(function() {
			for (name in ["ConfigDataReadComplete", "SwitchFullscreenMarker", "notifyGame"])
				register(name);
			flash.Lib.fscommand("registered", "1");
			haxe.Timer.delay(function() {
				register("PlayerLoadComplete");
				flash.Lib.fscommand("registered", "2");
			}, after);
		}, after);
	}

	static function register(name:String):Void {
		ExternalInterface.addCallback(name, function(arg:Dynamic) {
			flash.Lib.fscommand("echo:" + name, arg == null ? "" : Std.string(arg));
		});
	}

	static function param(params:Dynamic, name:String):String {
		return params != null && Reflect.hasField(params, name) ? Std.string(Reflect.field(params, name)) : "";
	}
}
