-- ui/gallery/screens.lua: the developer gallery's screens, made in developer mode and by the probe
-- program (never in a player's game, which would load and preload them for nothing).

-- A red square on black, and a cover that hides it.
CreateScreen ("GalleryStack", "ui/gallery/stack.lua");
CreateScreen ("GalleryCover", "ui/gallery/cover.lua");

-- The widget gallery: a menu of buttons and the options of every everyday widget.
CreateScreen ("GalleryMenu", "ui/gallery/menu.lua");
CreateScreen ("GalleryOptions", "ui/gallery/options.lua");
CreateScreen ("GalleryLists", "ui/gallery/lists.lua");

-- A panel and a button for the developer UI editor.
CreateScreen ("GalleryEdit", "ui/gallery/edit.lua");

-- The UI effects: emitters, a marker pair, a light, an ambient sound source and a blur filter.
CreateScreen ("GalleryEffects", "ui/gallery/effects.lua");
