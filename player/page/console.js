// The page's console, as the host logs it. The player styles its lines ("%c" and CSS
// arguments): the substitutions are applied here and the styling dropped, and whoever watches
// the player's words hears each line as plain text before it goes out.

const listeners = [];

/** Calls listener with each line printed on the page's console, as plain text. */
export function onConsoleLine(listener) {
    listeners.push(listener);
}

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
        for (const listener of listeners)
            listener(text);
        original(text);
    };
}
