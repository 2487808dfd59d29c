-- ui/credits.lua: the credits. "TF" scrolls the column "lines" (30 lines: roles in colour, the
-- names of the people under them); the screen fades and slides each line in as it enters the
-- lowest part of the screen and fades "image_city" in once the credits have run a while.
-- Everyone named here is a character of our own invention.

CreateComp ("Image", "image_city");
SetProperty ("interactive", 0);
SetProperty ("position", 0.5, 0.78);
SetProperty ("align", "CENTER");
SetProperty ("scale", 2.5);
SetProperty ("image.bitmap", "ui/gfx/credits-city.png");

CreateComp ("TouchField", "TF");
SetProperty ("position", 0, 0);
SetProperty ("touchfield.area_width", 1280);
SetProperty ("touchfield.area_height", 720);
SetProperty ("touchfield.content_width", 1280);
SetProperty ("touchfield.content_height", 720);
SetProperty ("touchfield.limit_type", "NONE");

CreateComp ("Aligner", "lines");
SetProperty ("parent", "TF");
SetProperty ("aligner.layout", "STACK");
SetProperty ("aligner.area_width", 800);
SetProperty ("aligner.automatic_area_height", 1);
SetProperty ("aligner.min_padding", 18);
SetProperty ("position", 0.1875, 1.05);


CreateComp ("Textbox", "Line_0");
SetProperty ("parent", "lines");
SetProperty ("localize", 0);
SetProperty ("color", 1, 0.7, 0.25, 1);
SetProperty ("textbox.text", "KVORN");

CreateComp ("Textbox", "Line_1");
SetProperty ("parent", "lines");
SetProperty ("textbox.text", "A game about a city that never sleeps");

CreateComp ("Textbox", "Line_2");
SetProperty ("parent", "lines");
SetProperty ("color", 1, 0.7, 0.25, 1);
SetProperty ("textbox.text", "Direction");

CreateComp ("Textbox", "Line_3");
SetProperty ("parent", "lines");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "Maren Tolvik");

CreateComp ("Textbox", "Line_4");
SetProperty ("parent", "lines");
SetProperty ("color", 1, 0.7, 0.25, 1);
SetProperty ("textbox.text", "Programming");

CreateComp ("Textbox", "Line_5");
SetProperty ("parent", "lines");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "Ilja Bergqvist");

CreateComp ("Textbox", "Line_6");
SetProperty ("parent", "lines");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "Sunniva Okafor-Lind");

CreateComp ("Textbox", "Line_7");
SetProperty ("parent", "lines");
SetProperty ("color", 1, 0.7, 0.25, 1);
SetProperty ("textbox.text", "Level design");

CreateComp ("Textbox", "Line_8");
SetProperty ("parent", "lines");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "Teodor Vaskelainen");

CreateComp ("Textbox", "Line_9");
SetProperty ("parent", "lines");
SetProperty ("color", 1, 0.7, 0.25, 1);
SetProperty ("textbox.text", "Art");

CreateComp ("Textbox", "Line_10");
SetProperty ("parent", "lines");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "Ayla Brennholt");

CreateComp ("Textbox", "Line_11");
SetProperty ("parent", "lines");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "Riku Salmenperä");

CreateComp ("Textbox", "Line_12");
SetProperty ("parent", "lines");
SetProperty ("color", 1, 0.7, 0.25, 1);
SetProperty ("textbox.text", "Music");

CreateComp ("Textbox", "Line_13");
SetProperty ("parent", "lines");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "Oskar Dunmere");

CreateComp ("Textbox", "Line_14");
SetProperty ("parent", "lines");
SetProperty ("color", 1, 0.7, 0.25, 1);
SetProperty ("textbox.text", "Sound");

CreateComp ("Textbox", "Line_15");
SetProperty ("parent", "lines");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "Linnea Castellano");

CreateComp ("Textbox", "Line_16");
SetProperty ("parent", "lines");
SetProperty ("color", 1, 0.7, 0.25, 1);
SetProperty ("textbox.text", "Writing");

CreateComp ("Textbox", "Line_17");
SetProperty ("parent", "lines");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "Hedda Marrow");

CreateComp ("Textbox", "Line_18");
SetProperty ("parent", "lines");
SetProperty ("color", 1, 0.7, 0.25, 1);
SetProperty ("textbox.text", "Testing");

CreateComp ("Textbox", "Line_19");
SetProperty ("parent", "lines");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "Jonne Kestilä");

CreateComp ("Textbox", "Line_20");
SetProperty ("parent", "lines");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "Pia Rautavaara");

CreateComp ("Textbox", "Line_21");
SetProperty ("parent", "lines");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "Emil Storrud");

CreateComp ("Textbox", "Line_22");
SetProperty ("parent", "lines");
SetProperty ("color", 1, 0.7, 0.25, 1);
SetProperty ("textbox.text", "Translation");

CreateComp ("Textbox", "Line_23");
SetProperty ("parent", "lines");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "Greta Wendholm");

CreateComp ("Textbox", "Line_24");
SetProperty ("parent", "lines");
SetProperty ("color", 1, 0.7, 0.25, 1);
SetProperty ("textbox.text", "Special thanks");

CreateComp ("Textbox", "Line_25");
SetProperty ("parent", "lines");
SetProperty ("textbox.text", "Everyone who played the early builds");

CreateComp ("Textbox", "Line_26");
SetProperty ("parent", "lines");
SetProperty ("textbox.text", "The night bus drivers of the city");

CreateComp ("Textbox", "Line_27");
SetProperty ("parent", "lines");
SetProperty ("color", 1, 0.7, 0.25, 1);
SetProperty ("textbox.text", "Thank you for playing");

CreateComp ("Textbox", "Line_28");
SetProperty ("parent", "lines");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "");

CreateComp ("Textbox", "Line_29");
SetProperty ("parent", "lines");
SetProperty ("textbox.text", "See you in the rain.");
