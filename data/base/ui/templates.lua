-- ui/templates.lua
-- Component templates: a layout's CreateComp copies "Default<Kind>" of its kind, and "inherit"
-- names any other template here. Kinds without a template of their own get a plain default
-- when the screen manager starts.

CreateComp ("Image", "DefaultImage");
SetProperty ("cache_mode", "LOAD_ON_ENTER_RELEASE_ON_LEAVE");

CreateComp ("Textbox", "DefaultTextbox");
SetProperty ("interactive", 0);

CreateComp ("Rectangle", "DefaultRectangle");
SetProperty ("interactive", 0);
