// The player on this page: the Flash player's web build, started with the settings the host
// gives the page and wired to the host. Each of its other jobs has a script of its own: the
// console (console.js), the player's failures (broken_watch.js), its loads (fetch_shim.js), the
// channel to the host (channel.js), the keyboard (input.js) and its frames (frames.js). They are
// modules, so that nothing of theirs is a name the page's other script can reach.

import "./console.js";
import { watchForPanic } from "./broken_watch.js";
import "./fetch_shim.js";
import { connectToHost, fail, listenToMovie, tellTextWanted } from "./channel.js";
import { focusWhenLoaded, watchKeys, watchTextWanted } from "./input.js";
import { layCanvas } from "./frames.js";

function start(config) {
    const player = window.RufflePlayer.newest().createPlayer();
    player.id = "flashPlayer";
    player.tabIndex = 0;
    layCanvas(player, config.canvasLayer);
    watchKeys(player);
    watchTextWanted(player, tellTextWanted);
    document.body.appendChild(player);
    watchForPanic(player);
    listenToMovie(player);
    focusWhenLoaded(player);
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

window.addEventListener("DOMContentLoaded", () => {
    connectToHost((settings) => {
        const config = JSON.parse(settings);
        loadPlayerCode(() => {
            try {
                start(config);
            } catch (e) {
                fail("player", "it could not start: " + e);
            }
        });
    });
});
