// Notices a player that broke: its core taken for good while the movie runs, or its own
// panic screen. A player that broke while the movie ran is started again by the host; one
// that could not start, or a movie it cannot read, ends the game.

import { onConsoleLine } from "./console.js";
import { fail, movieIsRunning, reportBroken } from "./channel.js";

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

onConsoleLine((text) => {
    if (!text.includes("Unable to lock Ruffle core"))
        return;
    const now = performance.now();
    if (now - lastLocked > LOCKED_GAP_MS)
        lockedSince = now;
    lastLocked = now;
    if (now - lockedSince >= BROKEN_AFTER_MS)
        reportBroken("its core could no longer be taken" + (firstError ? ", after " + firstError : ""));
});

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

/**
 * The player reports its own failures (its code, a movie it cannot read) on a panic screen of
 * its own, and by no event: notices the screen appearing. Its details say whether the movie or
 * the player failed.
 */
export function watchForPanic(player) {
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
        if (movieIsRunning() && !aboutMovie)
            reportBroken("it stopped with an error: " + message);
        else
            fail(aboutMovie ? "movie" : "player", message);
    };
    const observer = new MutationObserver(check);
    observer.observe(root, { childList: true, subtree: true });
    check();
}
