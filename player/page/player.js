// Glue between the host and the Flash player on this page. The host talks to it over the web
// channel object "host": commands the movie raises are written to host.commands, and the host's calls
// into the movie arrive as invocation documents on host.invoke.
"use strict";

(function () {
    const SCHEME = "qlmr:";

    // The player styles its console lines ("%c" and CSS arguments). The host shows them as
    // plain text: apply the substitutions here and drop the styling.
    function plainText(args) {
        if (args.length === 0 || typeof args[0] !== "string")
            return args.map(String).join(" ");
        let next = 1;
        const head = args[0].replace(/%([csdifoO%])/g, (match, kind) => {
            if (kind === "%")
                return "%";
            if (next >= args.length)
                return match;
            const value = args[next++];
            return kind === "c" ? "" : String(value);
        });
        return [head, ...args.slice(next).map(String)].join(" ");
    }
    for (const level of ["log", "info", "warn", "error", "debug"]) {
        const original = console[level].bind(console);
        console[level] = (...args) => {
            const text = plainText(args);
            watchForLockedCore(text);
            original(text);
        };
    }

    // A fault inside the player (its stack overflowing in a call from the movie, say) can leave
    // its core taken for good: the movie never moves again, and the player says "Unable to lock
    // Ruffle core" on every frame it tries to run. Once it has said so for BROKEN_AFTER_MS in a
    // row, the host hears that the player broke, with the first error the page saw, and starts
    // the movie again. A core taken for a moment (one call at the wrong time) is no such thing,
    // and a page out of sight runs no frames, so says nothing.
    const BROKEN_AFTER_MS = 2000;
    const LOCKED_GAP_MS = 1000;
    let lockedSince = 0;
    let lastLocked = -Infinity;
    let firstError = "";
    let brokenReported = false;

    function watchForLockedCore(text) {
        if (!text.includes("Unable to lock Ruffle core"))
            return;
        const now = performance.now();
        if (now - lastLocked > LOCKED_GAP_MS)
            lockedSince = now;
        lastLocked = now;
        if (now - lockedSince >= BROKEN_AFTER_MS)
            reportBroken("its core could no longer be taken" + (firstError ? ", after " + firstError : ""));
    }

    // An error from the player's own code reaches the page only as "Script error.", which says
    // nothing: the host has the engine's words for it.
    window.addEventListener("error", (event) => {
        if (!firstError && event.message !== "Script error.")
            firstError = String(event.message).substring(0, 300);
    });
    window.addEventListener("unhandledrejection", (event) => {
        if (!firstError)
            firstError = ("unhandled " + String(event.reason)).substring(0, 300);
    });

    // Tells the host, once, that the player broke while the movie was running.
    function reportBroken(detail) {
        if (brokenReported || failed || host === null)
            return;
        brokenReported = true;
        host.reportFailure("broken", detail);
    }

    // This engine cannot fetch() from the application's own URL scheme, and the player loads its
    // code, its wasm and the movie with fetch(). Route those through XMLHttpRequest, which can.
    const nativeFetch = window.fetch.bind(window);
    window.fetch = function (input, init) {
        const url = new URL(input instanceof Request ? input.url : String(input), document.baseURI);
        if (url.protocol !== SCHEME)
            return nativeFetch(input, init);
        return new Promise((resolve, reject) => {
            const xhr = new XMLHttpRequest();
            xhr.open("GET", url.href);
            xhr.responseType = "arraybuffer";
            xhr.onload = () => {
                const status = xhr.status || 200;
                const type = xhr.getResponseHeader("Content-Type") || "application/octet-stream";
                const response = new Response(xhr.response, { status: status, headers: { "Content-Type": type } });
                // The player takes the movie's own address from the response.
                Object.defineProperty(response, "url", { value: url.href });
                resolve(response);
            };
            xhr.onerror = () => reject(new TypeError("could not load " + url.href));
            xhr.send();
        });
    };

    const decodeInvocation = window.invocation.decodeInvocation;

    let host = null;
    let player = null;
    let failed = false;

    // Tells the host, once, that the game cannot go on: kind is "player" (the player's own
    // files or code) or "movie" (the game's movie), detail says why.
    function fail(kind, detail) {
        if (failed)
            return;
        failed = true;
        host.reportFailure(kind, detail);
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

    // The player's element must not hold the focus before the player inside it listens for
    // it: the player takes keys only after it has seen the element gain the focus, and an
    // element that already has it gains nothing when clicked. So the focus is given once the
    // movie is loaded, taken away first if something gave it earlier, and in a task of its own:
    // the player announces the movie from inside its own code, where it cannot take the focus
    // event.
    function focusPlayer() {
        // A movie that gave one of its text fields the keyboard as it started has the player
        // hold the focus in its own text input already: taking it away would leave the field
        // deaf to typing until it is focused anew.
        const inside = player.shadowRoot ? player.shadowRoot.activeElement : null;
        if (inside !== null && inside.id === "virtual-keyboard")
            return;
        if (document.activeElement === player)
            player.blur();
        player.focus();
    }

    // Keys the movie saw go down and has not seen come up, by their code, in the order they
    // went down. A key released after the page lost the keyboard (the player switched to another
    // program, the window was minimized) sends its key-up there, not here: for the movie the
    // key would stay held for good, and a game that walks while an arrow is down walks on. So
    // when the page loses the keyboard, the movie hears each of them come up, last pressed
    // first, with the modifiers still held at that moment. A key the movie never saw go down
    // (one the host's filter kept from it) is never in this list.
    const heldKeys = new Map();

    function keyId(event) {
        return event.code || event.key;
    }

    // This engine tells no key's side: a Shift, Ctrl, Alt or Super key arrives with location 0
    // (standard) where a browser says 1 (left) or 2 (right), and the player hands the movie the
    // location as it finds it. The physical key (its code) still says which it was: the event is
    // given its side before anyone hears it, key-ups too, since the player lets a key come up
    // only with the location it went down with.
    const KEY_SIDES = {
        ShiftLeft: 1, ShiftRight: 2, ControlLeft: 1, ControlRight: 2,
        AltLeft: 1, AltRight: 2, MetaLeft: 1, MetaRight: 2, OSLeft: 1, OSRight: 2,
    };

    function giveKeySide(event) {
        const side = KEY_SIDES[event.code];
        if (side !== undefined && event.location === 0)
            Object.defineProperty(event, "location", { value: side });
    }
    // Key events never target the window itself, so its capture runs before every other
    // listener: the held keys' record below and the player's own.
    window.addEventListener("keydown", giveKeySide, true);
    window.addEventListener("keyup", giveKeySide, true);

    function watchKeys(element) {
        element.addEventListener("keydown", (event) => {
            const id = keyId(event);
            if (id && !heldKeys.has(id))
                heldKeys.set(id, { key: event.key, code: event.code, location: event.location, keyCode: event.keyCode });
        }, true);
        element.addEventListener("keyup", (event) => heldKeys.delete(keyId(event)), true);
        // The player stops taking keys as its element loses the focus (which it does when the
        // window is left, too): the key-ups go in first, from the capture before its own.
        element.addEventListener("focusout", () => releaseHeldKeys("the player lost the keyboard"), true);
    }

    function releaseHeldKeys(why) {
        if (player === null || heldKeys.size === 0)
            return;
        const keys = [...heldKeys.values()].reverse();
        heldKeys.clear();
        const stillDown = new Set(keys.map((held) => held.key));
        for (const held of keys) {
            stillDown.delete(held.key);
            const event = new KeyboardEvent("keyup", {
                key: held.key,
                code: held.code,
                location: held.location,
                bubbles: true,
                cancelable: true,
                composed: true,
                shiftKey: stillDown.has("Shift"),
                ctrlKey: stillDown.has("Control"),
                altKey: stillDown.has("Alt"),
                metaKey: stillDown.has("Meta"),
            });
            // The legacy code, which the init dictionary cannot set.
            Object.defineProperty(event, "keyCode", { value: held.keyCode });
            Object.defineProperty(event, "which", { value: held.keyCode });
            player.dispatchEvent(event);
        }
        console.info("let go of " + keys.map((held) => held.code || held.key).join(", ") + ": " + why);
    }

    // The player reports its own failures (its code, a movie it cannot read) on a panic
    // screen of its own, and by no event: notice the screen appearing. Its details say
    // whether the movie or the player failed.
    function watchForPanic() {
        const root = player.shadowRoot;
        if (!root)
            return;
        const check = () => {
            if (root.getElementById("panic") === null)
                return;
            observer.disconnect();
            const details = root.querySelector("#panic-details-content textarea");
            const text = details ? details.value || details.textContent : "";
            const line = /^Error message: (.*)$/m.exec(text);
            const message = line ? line[1] : "the player stopped with an error";
            const aboutMovie = /^(Not a valid swf|Failed to fetch|Failed to begin SWF load)/.test(message);
            // A player that ran the movie and then met a fault of its own broke: the movie is
            // started again. One that could not start, or a movie it cannot read, ends the game.
            if (movieRunning && !aboutMovie)
                reportBroken("it stopped with an error: " + message);
            else
                fail(aboutMovie ? "movie" : "player", message);
        };
        const observer = new MutationObserver(check);
        observer.observe(root, { childList: true, subtree: true });
        check();
    }

    function start(config) {
        player = window.RufflePlayer.newest().createPlayer();
        player.id = "flashPlayer";
        player.tabIndex = 0;
        // On engines that composite an opaque page slowly in software, the host asks for the
        // player's canvas on a compositor layer of its own (see the host's canvasWantsOwnLayer).
        if (config.canvasLayer && player.shadowRoot) {
            const layer = document.createElement("style");
            layer.textContent = "canvas { will-change: transform; }";
            player.shadowRoot.appendChild(layer);
        }
        watchKeys(player);
        document.body.appendChild(player);
        watchForPanic();
        player.ruffle().addFSCommandHandler(onFSCommand);
        player.addEventListener("loadedmetadata", () => setTimeout(focusPlayer, 0), { once: true });
        player.ruffle().load({
            url: config.movie,
            parameters: config.parameters,
            allowScriptAccess: true,
            allowFullscreen: config.allowFullscreen,
            autoplay: "on",
            unmuteOverlay: "hidden",
            splashScreen: false,
            contextMenu: "off",
            menu: false,
            letterbox: "on",
            scale: "showAll",
            quality: "high",
            wmode: "window",
            backgroundColor: "#000000",
            // A movie's link asks for a new window, which the host hands to the user's browser
            // or refuses; one that would replace this page is refused here.
            openUrlMode: "allow",
            polyfills: false,
            warnOnUnsupportedContent: false,
            showSwfDownload: false,
            logLevel: "warn",
            // Out of sight (the window minimized) the movie is paused, sound included, and
            // goes on where it was when it is shown again; calls from the host still reach it.
            // The player's default would go on playing and drawing frames nobody sees.
            backgroundExecutionMode: "none",
        }).catch((e) => fail("movie", String(e)));
    }

    function loadPlayerCode(onLoaded) {
        window.RufflePlayer = window.RufflePlayer || {};
        window.RufflePlayer.config = { publicPath: new URL("ruffle/", document.baseURI).href, polyfills: false };
        const script = document.createElement("script");
        script.src = "ruffle/ruffle.js";
        script.onload = onLoaded;
        script.onerror = () => fail("player", "its code (ruffle/ruffle.js) could not be loaded");
        document.head.appendChild(script);
    }

    // The player asks for the first gamepad on every frame, and the first such request has the
    // engine poll the system's gamepads from then on, 60 times a second. The game's movie
    // takes keys and the mouse only, and the player is given no gamepad mapping: it is told
    // no gamepad is there, and nothing is polled.
    Object.defineProperty(Navigator.prototype, "getGamepads", {
        value: function getGamepads() { return []; },
        configurable: false,
        writable: false,
    });

    window.addEventListener("blur", () => releaseHeldKeys("the page lost the keyboard"));
    document.addEventListener("visibilitychange", () => {
        console.debug("page " + document.visibilityState);
        if (document.visibilityState === "hidden")
            releaseHeldKeys("the page was hidden");
    });

    window.addEventListener("DOMContentLoaded", () => {
        new QWebChannel(qt.webChannelTransport, (channel) => {
            host = channel.objects.host;
            host.invoke.connect(onInvoke);
            host.pageReady();
            const config = JSON.parse(host.config);
            loadPlayerCode(() => {
                try {
                    start(config);
                } catch (e) {
                    fail("player", "it could not start: " + e);
                }
            });
        });
    });
})();
