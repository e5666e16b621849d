import flash.events.KeyboardEvent;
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

	FlashVar `breakOnce`: the movie breaks the player, once. It asks for the configuration; when
	the configuration does not say "broke once" yet, it writes that, raises "breaking" and, a
	moment later, hands ExternalInterface.call a value nested 10,000 deep, which overflows the
	player's stack. Started again with the configuration saying so, it raises "playing" and
	reports every key that goes down as the command "keyDown" with its key code. Whichever way it
	runs, it reports what the host tells it of the presentation and the focus as the commands
	"marker" ("true" or "false") and "notice" ("gainedFocus", "lostFocus").
**/
class Hostile {
	static var clickLinks:Array<Dynamic> = [];
	static var tried = 0;
	static var breakOnce = false;

	static function main() {
		var params:Dynamic = flash.Lib.current.loaderInfo.parameters;
		var js:String = param(params, "js");
		var links:String = param(params, "links");
		breakOnce = param(params, "breakOnce") != "";
		ExternalInterface.addCallback("probeResult", function(text:String) {
			flash.Lib.fscommand("probeResult", text);
		});
		ExternalInterface.addCallback("SwitchFullscreenMarker", function(text:String) {
			flash.Lib.fscommand("marker", text);
		});
		ExternalInterface.addCallback("notifyGame", function(text:String) {
			flash.Lib.fscommand("notice", text);
		});
		ExternalInterface.addCallback("ConfigDataReadComplete", function(text:String) {
			if (breakOnce)
				breakUnlessBrokenBefore(text);
			else
				flash.Lib.fscommand("answered", "");
		});
		flash.Lib.fscommand("movieReady", "");
		if (breakOnce) {
			flash.Lib.current.stage.addEventListener(KeyboardEvent.KEY_DOWN, function(e:KeyboardEvent) {
				flash.Lib.fscommand("keyDown", Std.string(e.keyCode));
			});
			flash.Lib.fscommand("ReadConfigData", "");
		}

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

	static function breakUnlessBrokenBefore(config:String):Void {
		if (config.indexOf("broke once") >= 0) {
			flash.Lib.fscommand("playing", "");
			return;
		}
		flash.Lib.fscommand("WriteConfigData", "broke once");
		flash.Lib.fscommand("breaking", "");
		// On a later frame: the commands above go out to the host first.
		haxe.Timer.delay(function() {
			var deep:Dynamic = 0;
			for (i in 0...10000)
				deep = [deep];
			ExternalInterface.call("String", deep);
			flash.Lib.fscommand("notBroken", "");
		}, 300);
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
