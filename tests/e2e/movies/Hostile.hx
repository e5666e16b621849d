import flash.events.MouseEvent;
import flash.external.ExternalInterface;
import flash.net.URLRequest;
import flash.net.URLRequestMethod;
import flash.net.URLVariables;

/**
	A movie that turns on its host.

	FlashVar `js`: it runs that script in the player's page, the way any movie can (the player
	evaluates the name given to ExternalInterface.call). The script reports back by calling the
	movie's function "probeResult", whose argument the movie raises as the command "probeResult".

	FlashVar `links`: a JSON list of links to open, each {"url", "target", "when", "times",
	"post"}. Those with "when" "start" are opened at once, before anyone has touched the game;
	the others wait for clicks, one entry per click, in order. An entry is opened "times" times
	in a row (1 when absent), with "post" as a form sent by POST rather than a plain link. After
	each entry the movie raises "linkTried" with its index, then "ReadConfigData"; the host's
	answer comes back as the command "answered", which shows that the game still plays.
**/
class Hostile {
	static var clickLinks:Array<Dynamic> = [];
	static var tried = 0;

	static function main() {
		var params:Dynamic = flash.Lib.current.loaderInfo.parameters;
		var js:String = param(params, "js");
		var links:String = param(params, "links");
		ExternalInterface.addCallback("probeResult", function(text:String) {
			flash.Lib.fscommand("probeResult", text);
		});
		ExternalInterface.addCallback("ConfigDataReadComplete", function(text:String) {
			flash.Lib.fscommand("answered", "");
		});
		flash.Lib.fscommand("movieReady", "");

		if (links != "") {
			var stage = flash.Lib.current.stage;
			// Something to click on that covers the whole stage.
			var pad = new flash.display.Sprite();
			pad.graphics.beginFill(0x402020);
			pad.graphics.drawRect(0, 0, 1024, 768);
			pad.graphics.endFill();
			flash.Lib.current.addChild(pad);
			var entries:Array<Dynamic> = haxe.Json.parse(links);
			for (entry in entries) {
				if (entry.when == "start")
					open(entry);
				else
					clickLinks.push(entry);
			}
			stage.addEventListener(MouseEvent.CLICK, function(_) {
				if (clickLinks.length > 0)
					open(clickLinks.shift());
			});
		}

		if (js != "") {
			var started:Dynamic = ExternalInterface.call("eval", js);
			flash.Lib.fscommand("probeStarted", Std.string(started));
		}
	}

	static function open(entry:Dynamic):Void {
		var times:Int = entry.times == null ? 1 : entry.times;
		for (i in 0...times) {
			var request = new URLRequest(entry.url);
			if (entry.post == true) {
				var form = new URLVariables();
				form.decode("a=1");
				request.method = URLRequestMethod.POST;
				request.data = form;
			}
			try {
				flash.Lib.getURL(request, entry.target);
			} catch (e:flash.errors.Error) {
				flash.Lib.fscommand("linkError", e.message);
			}
		}
		flash.Lib.fscommand("linkTried", Std.string(tried++));
		flash.Lib.fscommand("ReadConfigData", "");
	}

	static function param(params:Dynamic, name:String):String {
		return params != null && Reflect.hasField(params, name) ? Std.string(Reflect.field(params, name)) : "";
	}
}
