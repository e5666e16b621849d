// What reaches the movie from the keyboard: the focus given to the player, keys told their
// side, keys still held let go when the page loses the keyboard; and no gamepad.

let player = null;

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

// The player asks for a touch device's keyboard its own way: as an editable text field of the
// movie gains the focus, it focuses a hidden text input in its shadow tree ("virtual-keyboard"),
// and as the field loses it, hands the focus back to its container. Moving between two fields
// closes and opens it again, the opening sometimes a task later: the host hears the state once
// it has held for a moment, not every step.
const TEXT_WANTED_SETTLE_MS = 40;

/** Tells onChange, true or false, whether a text field of the movie has the keyboard. */
export function watchTextWanted(element, onChange) {
    const root = element.shadowRoot;
    if (root === null)
        return;
    let told = false;
    let timer = null;
    const settle = () => {
        timer = null;
        const active = root.activeElement;
        const wanted = active !== null && active.id === "virtual-keyboard";
        if (wanted !== told) {
            told = wanted;
            onChange(wanted);
        }
    };
    const changed = () => {
        if (timer !== null)
            clearTimeout(timer);
        timer = setTimeout(settle, TEXT_WANTED_SETTLE_MS);
    };
    root.addEventListener("focusin", changed, true);
    root.addEventListener("focusout", changed, true);
}

/** Gives the player's element the focus once its movie is loaded. */
export function focusWhenLoaded(element) {
    element.addEventListener("loadedmetadata", () => setTimeout(focusPlayer, 0), { once: true });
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

/** Keeps the record of the keys the player's element holds down. */
export function watchKeys(element) {
    player = element;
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
