// Stands in for Steam's overlay library, gameoverlayrenderer.so, which Steam preloads into the
// games it starts: a library of that name in LD_PRELOAD, in every process of the game's web
// engine, doing nothing.
