// ESLint for our own scripts (tools/lint): the recommended rules, which find undefined names,
// unused variables, unreachable code and the like, each file with the names its place gives it.
"use strict";

const js = require("@eslint/js");
const globals = require("globals");

module.exports = [
    js.configs.recommended,
    {
        languageOptions: { ecmaVersion: 2022, sourceType: "script" },
        linterOptions: { reportUnusedDisableDirectives: "error" },
    },
    // The player's page, in the web view: Qt's web channel beside the browser's names. The
    // invocation reader is also loaded by node for its tests, through `module`.
    {
        files: ["player/page/**/*.js"],
        languageOptions: {
            globals: { ...globals.browser, QWebChannel: "readonly", qt: "readonly", module: "readonly" },
        },
    },
    // The rest of the page's scripts are modules: their names stay their own, out of the page's
    // reach.
    {
        files: ["player/page/**/*.js"],
        ignores: ["player/page/invocation.js"],
        languageOptions: { sourceType: "module" },
    },
    // Run inside the player's page by the end-to-end tests.
    {
        files: ["tests/e2e/movies/**/*.js"],
        languageOptions: { globals: globals.browser },
    },
    // Run by node: the page's tests and this file.
    {
        files: ["tests/page/**/*.js", "eslint.config.js"],
        languageOptions: { globals: globals.node },
    },
];
