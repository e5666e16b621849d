// Reading the host's invocation documents, shared by the page and its tests.
//
// Invocation documents are made of fixed pieces; nothing in them is escaped, so the name ends at
// the first closing piece and the argument runs to the final one.
"use strict";

(function (exports) {
    const OPEN = '<invoke name="';
    const MIDDLE = '" returntype="void"><arguments><string>';
    const CLOSE = "</string></arguments></invoke>";

    /** The function's name and its one string argument, or null for anything else. */
    function decodeInvocation(document) {
        if (typeof document !== "string" || !document.startsWith(OPEN) || !document.endsWith(CLOSE))
            return null;
        const middle = document.indexOf(MIDDLE, OPEN.length);
        if (middle < 0 || middle + MIDDLE.length > document.length - CLOSE.length)
            return null;
        return {
            name: document.substring(OPEN.length, middle),
            argument: document.substring(middle + MIDDLE.length, document.length - CLOSE.length),
        };
    }

    exports.decodeInvocation = decodeInvocation;
    exports.pieces = Object.freeze({ OPEN, MIDDLE, CLOSE });
})(typeof module !== "undefined" ? module.exports : (window.invocation = {}));
