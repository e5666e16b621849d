// This engine cannot fetch() from the application's own URL scheme, and the player loads its
// code, its wasm and the movie with fetch(). Those go through XMLHttpRequest, which can.

const SCHEME = "qlmr:";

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
