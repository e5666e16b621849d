import flash.display.Sprite;
import flash.events.Event;
import flash.events.KeyboardEvent;
import flash.Lib;

/**
	The movie of the on-screen benchmark. Every frame it redraws the whole stage, so that every
	frame the player presents is one the screen shows, and it writes its frame number there in
	big stripes that a tool reads back off the screen: 16 columns of 64 px, bit 15 on the left,
	red full for a 1 and none for a 0. The blue of every stripe also steps each frame, so that
	no pixel of the stage stays the same from one frame to the next.

	While a key is down the lower half of the stage is pure green (0x00FF00), a colour the
	stripes never show (their green is always 0x40): the tool times a key from its press to
	the first frame with the green, and from its release to the first frame without.

	The frame rate is the one in the header: CMake compiles this twice, at 30 and at 60 fps.
**/
class OnScreen extends Sprite {
	static inline var WIDTH = 1024;
	static inline var HEIGHT = 768;
	static inline var BITS = 16;

	var frame = 0;
	var keyDown = false;

	static function main() {
		var movie = new OnScreen();
		Lib.current.addChild(movie);
		movie.start();
	}

	function start():Void {
		var stage = Lib.current.stage;
		stage.addEventListener(KeyboardEvent.KEY_DOWN, function(_) keyDown = true);
		stage.addEventListener(KeyboardEvent.KEY_UP, function(_) keyDown = false);
		stage.addEventListener(Event.ENTER_FRAME, function(_) draw());
		draw();
		// The browser's page waits for this before it gives the player focus; the host
		// takes it as the game's first command and needs nothing from it.
		flash.Lib.fscommand("movieReady", "onscreen");
	}

	function draw():Void {
		frame = (frame + 1) & 0xFFFF;
		var blue = (frame * 8) & 0xF8;
		var g = graphics;
		g.clear();
		var stripe = Std.int(WIDTH / BITS);
		for (i in 0...BITS) {
			var bit = (frame >> (BITS - 1 - i)) & 1;
			g.beginFill((bit == 1 ? 0xFF0000 : 0) | 0x4000 | blue);
			g.drawRect(i * stripe, 0, stripe, keyDown ? HEIGHT / 2 : HEIGHT);
			g.endFill();
		}
		if (keyDown) {
			g.beginFill(0x00FF00);
			g.drawRect(0, HEIGHT / 2, WIDTH, HEIGHT / 2);
			g.endFill();
		}
	}
}
