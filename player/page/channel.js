// The page's side of the web channel object "host": the commands the movie raises go out to
// host.commands in batches, in order; the host's calls into the movie come in as invocation
// documents on host.invoke and reach the movie in order; the page's word when the game
// cannot go on, or the player broke, goes to host.reportFailure, once; and whether a text
// field of the movie wants text goes to host.setTextWanted.

const decodeInvocation = window.invocation.decodeInvocation;

let host = null;
let player = null;
let failed = false;
let brokenReported = false;

/**
 * Connects to the host, listens for its calls, tells it so, and hands onConnected the
 * settings it has for this page (JSON).
 */
export function connectToHost(onConnected) {
    new QWebChannel(qt.webChannelTransport, (channel) => {
        host = channel.objects.host;
        host.invoke.connect(onInvoke);
        host.pageReady();
        onConnected(host.config);
    });
}

/**
 * Tells the host, once, that the game cannot go on: kind is "player" (the player's own files
 * or code) or "movie" (the game's movie), detail says why.
 */
export function fail(kind, detail) {
    if (failed)
        return;
    failed = true;
    host.reportFailure(kind, detail);
}

/** Tells the host, once, that the player broke while the movie was running. */
export function reportBroken(detail) {
    if (brokenReported || failed || host === null)
        return;
    brokenReported = true;
    host.reportFailure("broken", detail);
}

/** Tells the host whether a text field of the movie has the keyboard (true or false). */
export function tellTextWanted(wanted) {
    if (host !== null)
        host.setTextWanted(wanted === true);
}

/** Whether the movie runs: it has raised its first command. */
export function movieIsRunning() {
    return movieRunning;
}

/** The player's element whose movie takes the calls and raises the commands. */
export function listenToMovie(element) {
    player = element;
    player.ruffle().addFSCommandHandler(onFSCommand);
}

// Calls wait here until the movie is running (it has raised its first command) and has the
// function they name: a movie may register its functions on a later frame than its first
// command, and a call to a function it does not have yet would be lost for good. A call goes
// as soon as its function is there; calls to one function keep their order, and a call to a
// function the movie has never waits behind one to a function it has not registered yet.
// Each goes in a task of its own, never inside the player's FSCommand handler, so the
// player is free to take it. A call whose function has not come after WAIT_LIMIT_MS of play
// (the page in sight: a hidden page's movie is paused), or that would make more than
// MAX_WAITING wait, is dropped and logged.
const WAIT_LIMIT_MS = 10000;
const MAX_WAITING = 1000;
const POLL_MS = 50;
let pending = [];
let movieRunning = false;
let pollTimer = null;
let lastPoll = 0;

// The player makes each function the movie registers a method of its element, as Flash
// did for the page's script.
function movieHas(name) {
    return Object.prototype.hasOwnProperty.call(player, name);
}

function drop(call, why) {
    console.error("dropped the call to " + call.name + ": " + why);
}

function drain() {
    if (!movieRunning)
        return;
    const now = performance.now();
    const played = document.hidden ? 0 : Math.min(now - lastPoll, 1000);
    lastPoll = now;
    const waiting = [];
    // A call may make the movie register functions, so each is looked up as it comes; one
    // found missing keeps the later calls of its name behind it.
    const missing = new Set();
    for (const call of pending) {
        if (missing.has(call.name) || !movieHas(call.name)) {
            missing.add(call.name);
            call.waited += played;
            if (call.waited < WAIT_LIMIT_MS)
                waiting.push(call);
            else
                drop(call, "the movie has had no such function for " + WAIT_LIMIT_MS / 1000 + " s of play");
            continue;
        }
        try {
            player.ruffle().callExternalInterface(call.name, call.argument);
        } catch (e) {
            // Only a player that has crashed throws here; it takes no more calls.
            console.error("the movie could not take " + call.name + ": " + e);
        }
    }
    pending = waiting;
    if (pending.length > 0 && pollTimer === null)
        pollTimer = setInterval(drain, POLL_MS);
    else if (pending.length === 0 && pollTimer !== null) {
        clearInterval(pollTimer);
        pollTimer = null;
    }
}

function onInvoke(document) {
    const call = decodeInvocation(document);
    if (call === null) {
        console.error("not an invocation document: " + document.substring(0, 80));
        return;
    }
    if (pending.length >= MAX_WAITING)
        drop(pending.shift(), "more than " + MAX_WAITING + " calls were waiting");
    call.waited = 0;
    if (pending.length === 0)
        lastPoll = performance.now();
    pending.push(call);
    drain();
}

// Commands raised together (in one frame, or from inside one call of the host's) travel
// to the host as one batch, in order, once the player has returned to the page.
let outbox = [];

function sendCommands() {
    const batch = outbox;
    outbox = [];
    host.commands = batch;
}

function onFSCommand(command, args) {
    // The player cannot be called back from inside this handler: the host answers later.
    if (outbox.length === 0)
        queueMicrotask(sendCommands);
    outbox.push(command == null ? "" : String(command), args == null ? "" : String(args));
    if (!movieRunning) {
        movieRunning = true;
        lastPoll = performance.now();
    }
    // The movie may have registered functions since the last call: look in a task of its
    // own.
    if (pending.length > 0)
        setTimeout(drain, 0);
    return true;
}
