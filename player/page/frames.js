// The player's frames on their way to the screen.

/**
 * On engines that composite an opaque page slowly in software, the host asks for the player's
 * canvas on a compositor layer of its own (see the host's canvasWantsOwnLayer).
 */
export function layCanvas(player, ownLayer) {
    if (!ownLayer || !player.shadowRoot)
        return;
    const layer = document.createElement("style");
    layer.textContent = "canvas { will-change: transform; }";
    player.shadowRoot.appendChild(layer);
}
