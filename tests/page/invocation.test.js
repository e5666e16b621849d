// The page's reading of invocation documents, run by node's test runner against the page's
// own file: a table of the documents the host sends and of what it must refuse, and a seeded
// random search over documents built from the pieces' own characters.
"use strict";

const assert = require("node:assert/strict");
const test = require("node:test");
const path = require("node:path");

const { decodeInvocation, pieces } = require(path.join(__dirname, "../../player/page/invocation.js"));
const { OPEN, MIDDLE, CLOSE } = pieces;
const FUNCTIONS = ["PlayerLoadComplete", "LevelLoadComplete", "HSReadComplete",
    "ConfigDataReadComplete", "SwitchFullscreenMarker", "notifyGame"];

const documentOf = (name, argument) => OPEN + name + MIDDLE + argument + CLOSE;

test("the host's documents come back whole, whatever the argument holds", () => {
    const arguments_ = ["", "true", "ALICE,BOB", "<level a=\"1\">&amp;</level>\r\n", CLOSE,
        MIDDLE, OPEN + MIDDLE + CLOSE, "\u0000\uFFFF", "\uD83D\uDE00 é ß", "\uD800 alone",
        "x".repeat(100000)];
    for (const name of FUNCTIONS) {
        for (const argument of arguments_) {
            assert.deepEqual(decodeInvocation(documentOf(name, argument)), { name, argument });
        }
    }
});

test("anything else is refused", () => {
    const refused = [
        "", OPEN, CLOSE, OPEN + CLOSE, OPEN + "notifyGame" + CLOSE,
        documentOf("notifyGame", "x").slice(1), documentOf("notifyGame", "x").slice(0, -1),
        // The middle piece running into the closing one.
        OPEN + "n" + MIDDLE.slice(0, -3) + CLOSE,
        " " + documentOf("notifyGame", "x"), documentOf("notifyGame", "x") + " ",
        null, undefined, 42, { toString: () => documentOf("notifyGame", "x") },
    ];
    for (const document of refused) {
        assert.equal(decodeInvocation(document), null, JSON.stringify(String(document)));
    }
});

// A small, seeded generator: a failure names its seed and can be replayed.
function generator(seed) {
    let state = seed >>> 0;
    return (n) => {
        state ^= state << 13; state >>>= 0;
        state ^= state >>> 17;
        state ^= state << 5; state >>>= 0;
        return state % n;
    };
}

test("random documents either come back whole or are refused, never thrown on", () => {
    const seed = Number(process.env.INVOCATION_SEED || Date.now() % 1000000);
    const next = generator(seed);
    const atoms = ["<", ">", "\"", "/", " ", "a", "\r\n", "é", "\uD83D\uDE00", "\uDC00",
        OPEN, MIDDLE, CLOSE, MIDDLE.slice(0, 10), CLOSE.slice(3), ...FUNCTIONS];
    const text = () => {
        let out = "";
        for (let i = next(6); i > 0; i--)
            out += atoms[next(atoms.length)];
        return out;
    };
    for (let round = 0; round < 50000; round++) {
        const name = next(2) ? FUNCTIONS[next(FUNCTIONS.length)] : text();
        const argument = text();
        let document = documentOf(name, argument);
        // Now and then the document is damaged: a piece cut out or something put in.
        if (next(3) === 0) {
            const at = next(document.length + 1);
            document = next(2) ? document.slice(0, at) + document.slice(at + 1 + next(8))
                : document.slice(0, at) + text() + document.slice(at);
        }
        const context = `seed ${seed}, round ${round}: ${JSON.stringify(document)}`;
        const call = decodeInvocation(document);
        if (call === null)
            continue;
        // Whatever is read, put back together, is exactly the document.
        assert.equal(documentOf(call.name, call.argument), document, context);
        assert.ok(!call.name.includes(MIDDLE), context);
        // A name without the middle piece in it always comes back as it was built.
        if (document === documentOf(name, argument) && !name.includes(MIDDLE))
            assert.deepEqual(call, { name, argument }, context);
    }
});
