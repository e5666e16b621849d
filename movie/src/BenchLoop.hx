/**
	Round trips as fast as the host allows, for the benchmark: "ReadConfigData" is sent,
	its answer is echoed and the next one is sent at once, N times in all; then
	"benchDone" reports N.
**/
class BenchLoop {
	var channel:Channel;
	var total:Int;
	var sent = 0;
	var done = false;

	public function new(channel:Channel, total:Int) {
		this.channel = channel;
		this.total = total;
	}

	public function start():Void {
		step();
	}

	/** To be called with every call the host makes into the movie (after the echo). **/
	public function called(fnName:String, arg:String):Void {
		if (fnName == "ConfigDataReadComplete")
			step();
	}

	function step():Void {
		if (done)
			return;
		if (sent < total) {
			sent++;
			channel.send("ReadConfigData", "bench");
		} else {
			done = true;
			channel.send("benchDone", Std.string(total));
		}
	}
}
