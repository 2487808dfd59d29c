-- ui/gallery/stack.lua

-- using default named events script 'ui/gallery/stack-events.lua'

CreateComp ("Rectangle", "Square");
SetProperty ("position", 100, 100);
