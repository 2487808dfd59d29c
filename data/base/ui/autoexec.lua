-- ui/autoexec.lua: screens that exist only in scripts.

-- Two screens of the developer gallery: a red square on black, and a cover that hides it.
CreateScreen ("GalleryStack", "ui/gallery/stack.lua");
CreateScreen ("GalleryCover", "ui/gallery/cover.lua");
