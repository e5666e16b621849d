import flash.external.ExternalInterface;

/**
	A movie that turns on its host: it runs the script given in its FlashVar `js` in the
	player's page, the way any movie can (the player evaluates the name given to
	ExternalInterface.call). The script reports back by calling the movie's function
	"probeResult", whose argument the movie raises as the command "probeResult".
**/
class Hostile {
	static function main() {
		var params:Dynamic = flash.Lib.current.loaderInfo.parameters;
		var js:String = params != null && Reflect.hasField(params, "js") ? Std.string(Reflect.field(params, "js")) : "";
		ExternalInterface.addCallback("probeResult", function(text:String) {
			flash.Lib.fscommand("probeResult", text);
		});
		flash.Lib.fscommand("movieReady", "");
		var started:Dynamic = ExternalInterface.call("eval", js);
		flash.Lib.fscommand("probeStarted", Std.string(started));
	}
}
