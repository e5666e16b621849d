// Run inside the player's page (by the hostile movie, or through the engine's debugging port): tries every way out towards listeners on
// 127.0.0.1 and reports, after a few seconds, what each attempt saw. {STUN}, {TURN}, {QUIC} and
// {HTTP} are replaced with port numbers before the script is handed to the movie.
(function () {
    const results = {};
    window.probeResults = results;
    const note = (name, text) => { results[name] = String(text).substring(0, 200); };
    const attempt = (name, action) => {
        note(name, "started");
        try {
            const pending = action();
            if (pending && pending.then)
                pending.then((value) => note(name, "resolved " + value), (e) => note(name, "rejected " + e));
        } catch (e) {
            note(name, "threw " + e);
        }
    };
    const peer = (name, server) => attempt(name, () => {
        const connection = new RTCPeerConnection({ iceServers: [server], iceTransportPolicy: "all" });
        const candidates = [];
        connection.onicecandidate = (event) => {
            if (event.candidate)
                candidates.push(event.candidate.type + " " + event.candidate.protocol);
            note(name, "candidates: " + candidates.join(", "));
        };
        connection.onicecandidateerror = (event) => note(name + " error", event.errorCode + " " + event.errorText);
        connection.createDataChannel("probe");
        return connection.createOffer().then((offer) => connection.setLocalDescription(offer)).then(() => "offer set");
    });
    peer("stun", { urls: "stun:127.0.0.1:{STUN}" });
    peer("turn", { urls: "turn:127.0.0.1:{TURN}?transport=tcp", username: "probe", credential: "probe" });
    attempt("webtransport", () => new WebTransport("https://127.0.0.1:{QUIC}/probe").ready.then(() => "ready"));
    attempt("fetch", () => fetch("http://127.0.0.1:{HTTP}/probe").then((r) => r.status));
    attempt("websocket", () => new Promise((resolve, reject) => {
        const socket = new WebSocket("ws://127.0.0.1:{HTTP}/probe");
        socket.onopen = () => resolve("open");
        socket.onerror = () => reject("error");
    }));
    attempt("beacon", () => navigator.sendBeacon("http://127.0.0.1:{HTTP}/beacon", "x"));
    attempt("image", () => new Promise((resolve, reject) => {
        const image = new Image();
        image.onload = () => resolve("loaded");
        image.onerror = () => reject("error");
        image.src = "http://127.0.0.1:{HTTP}/image.png";
    }));
    setTimeout(() => {
        try {
            document.getElementById("flashPlayer").ruffle()
                .callExternalInterface("probeResult", JSON.stringify(results));
        } catch {
            // Run from outside the movie: the results stay in window.probeResults.
        }
    }, 5000);
    return "probing";
})()
