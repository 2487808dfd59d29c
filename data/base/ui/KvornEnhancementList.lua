-- ui/KvornEnhancementList.lua: the developer list of the enhancement catalogue: 200 entry buttons
-- (Enhancement_0 ..), the selected entry's details and the tools (developer mode only).

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0.05, 0.05, 0.08, 0.95);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("interactive", 0);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("Textbox", "ImplementedPercentage");
SetProperty ("localize", 0);
SetProperty ("position", 0.02, 0.03);

CreateComp ("Button", "Enhancement_0");
SetProperty ("localize", 0);
SetProperty ("position", 0.0300, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_1");
SetProperty ("localize", 0);
SetProperty ("position", 0.0640, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_2");
SetProperty ("localize", 0);
SetProperty ("position", 0.0980, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_3");
SetProperty ("localize", 0);
SetProperty ("position", 0.1320, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_4");
SetProperty ("localize", 0);
SetProperty ("position", 0.1660, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_5");
SetProperty ("localize", 0);
SetProperty ("position", 0.2000, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_6");
SetProperty ("localize", 0);
SetProperty ("position", 0.2340, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_7");
SetProperty ("localize", 0);
SetProperty ("position", 0.2680, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_8");
SetProperty ("localize", 0);
SetProperty ("position", 0.3020, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_9");
SetProperty ("localize", 0);
SetProperty ("position", 0.3360, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_10");
SetProperty ("localize", 0);
SetProperty ("position", 0.3700, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_11");
SetProperty ("localize", 0);
SetProperty ("position", 0.4040, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_12");
SetProperty ("localize", 0);
SetProperty ("position", 0.4380, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_13");
SetProperty ("localize", 0);
SetProperty ("position", 0.4720, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_14");
SetProperty ("localize", 0);
SetProperty ("position", 0.5060, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_15");
SetProperty ("localize", 0);
SetProperty ("position", 0.5400, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_16");
SetProperty ("localize", 0);
SetProperty ("position", 0.5740, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_17");
SetProperty ("localize", 0);
SetProperty ("position", 0.6080, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_18");
SetProperty ("localize", 0);
SetProperty ("position", 0.6420, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_19");
SetProperty ("localize", 0);
SetProperty ("position", 0.6760, 0.0900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_20");
SetProperty ("localize", 0);
SetProperty ("position", 0.0300, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_21");
SetProperty ("localize", 0);
SetProperty ("position", 0.0640, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_22");
SetProperty ("localize", 0);
SetProperty ("position", 0.0980, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_23");
SetProperty ("localize", 0);
SetProperty ("position", 0.1320, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_24");
SetProperty ("localize", 0);
SetProperty ("position", 0.1660, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_25");
SetProperty ("localize", 0);
SetProperty ("position", 0.2000, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_26");
SetProperty ("localize", 0);
SetProperty ("position", 0.2340, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_27");
SetProperty ("localize", 0);
SetProperty ("position", 0.2680, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_28");
SetProperty ("localize", 0);
SetProperty ("position", 0.3020, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_29");
SetProperty ("localize", 0);
SetProperty ("position", 0.3360, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_30");
SetProperty ("localize", 0);
SetProperty ("position", 0.3700, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_31");
SetProperty ("localize", 0);
SetProperty ("position", 0.4040, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_32");
SetProperty ("localize", 0);
SetProperty ("position", 0.4380, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_33");
SetProperty ("localize", 0);
SetProperty ("position", 0.4720, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_34");
SetProperty ("localize", 0);
SetProperty ("position", 0.5060, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_35");
SetProperty ("localize", 0);
SetProperty ("position", 0.5400, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_36");
SetProperty ("localize", 0);
SetProperty ("position", 0.5740, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_37");
SetProperty ("localize", 0);
SetProperty ("position", 0.6080, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_38");
SetProperty ("localize", 0);
SetProperty ("position", 0.6420, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_39");
SetProperty ("localize", 0);
SetProperty ("position", 0.6760, 0.1500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_40");
SetProperty ("localize", 0);
SetProperty ("position", 0.0300, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_41");
SetProperty ("localize", 0);
SetProperty ("position", 0.0640, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_42");
SetProperty ("localize", 0);
SetProperty ("position", 0.0980, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_43");
SetProperty ("localize", 0);
SetProperty ("position", 0.1320, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_44");
SetProperty ("localize", 0);
SetProperty ("position", 0.1660, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_45");
SetProperty ("localize", 0);
SetProperty ("position", 0.2000, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_46");
SetProperty ("localize", 0);
SetProperty ("position", 0.2340, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_47");
SetProperty ("localize", 0);
SetProperty ("position", 0.2680, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_48");
SetProperty ("localize", 0);
SetProperty ("position", 0.3020, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_49");
SetProperty ("localize", 0);
SetProperty ("position", 0.3360, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_50");
SetProperty ("localize", 0);
SetProperty ("position", 0.3700, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_51");
SetProperty ("localize", 0);
SetProperty ("position", 0.4040, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_52");
SetProperty ("localize", 0);
SetProperty ("position", 0.4380, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_53");
SetProperty ("localize", 0);
SetProperty ("position", 0.4720, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_54");
SetProperty ("localize", 0);
SetProperty ("position", 0.5060, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_55");
SetProperty ("localize", 0);
SetProperty ("position", 0.5400, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_56");
SetProperty ("localize", 0);
SetProperty ("position", 0.5740, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_57");
SetProperty ("localize", 0);
SetProperty ("position", 0.6080, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_58");
SetProperty ("localize", 0);
SetProperty ("position", 0.6420, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_59");
SetProperty ("localize", 0);
SetProperty ("position", 0.6760, 0.2100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_60");
SetProperty ("localize", 0);
SetProperty ("position", 0.0300, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_61");
SetProperty ("localize", 0);
SetProperty ("position", 0.0640, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_62");
SetProperty ("localize", 0);
SetProperty ("position", 0.0980, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_63");
SetProperty ("localize", 0);
SetProperty ("position", 0.1320, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_64");
SetProperty ("localize", 0);
SetProperty ("position", 0.1660, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_65");
SetProperty ("localize", 0);
SetProperty ("position", 0.2000, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_66");
SetProperty ("localize", 0);
SetProperty ("position", 0.2340, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_67");
SetProperty ("localize", 0);
SetProperty ("position", 0.2680, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_68");
SetProperty ("localize", 0);
SetProperty ("position", 0.3020, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_69");
SetProperty ("localize", 0);
SetProperty ("position", 0.3360, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_70");
SetProperty ("localize", 0);
SetProperty ("position", 0.3700, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_71");
SetProperty ("localize", 0);
SetProperty ("position", 0.4040, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_72");
SetProperty ("localize", 0);
SetProperty ("position", 0.4380, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_73");
SetProperty ("localize", 0);
SetProperty ("position", 0.4720, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_74");
SetProperty ("localize", 0);
SetProperty ("position", 0.5060, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_75");
SetProperty ("localize", 0);
SetProperty ("position", 0.5400, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_76");
SetProperty ("localize", 0);
SetProperty ("position", 0.5740, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_77");
SetProperty ("localize", 0);
SetProperty ("position", 0.6080, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_78");
SetProperty ("localize", 0);
SetProperty ("position", 0.6420, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_79");
SetProperty ("localize", 0);
SetProperty ("position", 0.6760, 0.2700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_80");
SetProperty ("localize", 0);
SetProperty ("position", 0.0300, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_81");
SetProperty ("localize", 0);
SetProperty ("position", 0.0640, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_82");
SetProperty ("localize", 0);
SetProperty ("position", 0.0980, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_83");
SetProperty ("localize", 0);
SetProperty ("position", 0.1320, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_84");
SetProperty ("localize", 0);
SetProperty ("position", 0.1660, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_85");
SetProperty ("localize", 0);
SetProperty ("position", 0.2000, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_86");
SetProperty ("localize", 0);
SetProperty ("position", 0.2340, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_87");
SetProperty ("localize", 0);
SetProperty ("position", 0.2680, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_88");
SetProperty ("localize", 0);
SetProperty ("position", 0.3020, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_89");
SetProperty ("localize", 0);
SetProperty ("position", 0.3360, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_90");
SetProperty ("localize", 0);
SetProperty ("position", 0.3700, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_91");
SetProperty ("localize", 0);
SetProperty ("position", 0.4040, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_92");
SetProperty ("localize", 0);
SetProperty ("position", 0.4380, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_93");
SetProperty ("localize", 0);
SetProperty ("position", 0.4720, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_94");
SetProperty ("localize", 0);
SetProperty ("position", 0.5060, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_95");
SetProperty ("localize", 0);
SetProperty ("position", 0.5400, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_96");
SetProperty ("localize", 0);
SetProperty ("position", 0.5740, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_97");
SetProperty ("localize", 0);
SetProperty ("position", 0.6080, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_98");
SetProperty ("localize", 0);
SetProperty ("position", 0.6420, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_99");
SetProperty ("localize", 0);
SetProperty ("position", 0.6760, 0.3300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_100");
SetProperty ("localize", 0);
SetProperty ("position", 0.0300, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_101");
SetProperty ("localize", 0);
SetProperty ("position", 0.0640, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_102");
SetProperty ("localize", 0);
SetProperty ("position", 0.0980, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_103");
SetProperty ("localize", 0);
SetProperty ("position", 0.1320, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_104");
SetProperty ("localize", 0);
SetProperty ("position", 0.1660, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_105");
SetProperty ("localize", 0);
SetProperty ("position", 0.2000, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_106");
SetProperty ("localize", 0);
SetProperty ("position", 0.2340, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_107");
SetProperty ("localize", 0);
SetProperty ("position", 0.2680, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_108");
SetProperty ("localize", 0);
SetProperty ("position", 0.3020, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_109");
SetProperty ("localize", 0);
SetProperty ("position", 0.3360, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_110");
SetProperty ("localize", 0);
SetProperty ("position", 0.3700, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_111");
SetProperty ("localize", 0);
SetProperty ("position", 0.4040, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_112");
SetProperty ("localize", 0);
SetProperty ("position", 0.4380, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_113");
SetProperty ("localize", 0);
SetProperty ("position", 0.4720, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_114");
SetProperty ("localize", 0);
SetProperty ("position", 0.5060, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_115");
SetProperty ("localize", 0);
SetProperty ("position", 0.5400, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_116");
SetProperty ("localize", 0);
SetProperty ("position", 0.5740, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_117");
SetProperty ("localize", 0);
SetProperty ("position", 0.6080, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_118");
SetProperty ("localize", 0);
SetProperty ("position", 0.6420, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_119");
SetProperty ("localize", 0);
SetProperty ("position", 0.6760, 0.3900);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_120");
SetProperty ("localize", 0);
SetProperty ("position", 0.0300, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_121");
SetProperty ("localize", 0);
SetProperty ("position", 0.0640, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_122");
SetProperty ("localize", 0);
SetProperty ("position", 0.0980, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_123");
SetProperty ("localize", 0);
SetProperty ("position", 0.1320, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_124");
SetProperty ("localize", 0);
SetProperty ("position", 0.1660, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_125");
SetProperty ("localize", 0);
SetProperty ("position", 0.2000, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_126");
SetProperty ("localize", 0);
SetProperty ("position", 0.2340, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_127");
SetProperty ("localize", 0);
SetProperty ("position", 0.2680, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_128");
SetProperty ("localize", 0);
SetProperty ("position", 0.3020, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_129");
SetProperty ("localize", 0);
SetProperty ("position", 0.3360, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_130");
SetProperty ("localize", 0);
SetProperty ("position", 0.3700, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_131");
SetProperty ("localize", 0);
SetProperty ("position", 0.4040, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_132");
SetProperty ("localize", 0);
SetProperty ("position", 0.4380, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_133");
SetProperty ("localize", 0);
SetProperty ("position", 0.4720, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_134");
SetProperty ("localize", 0);
SetProperty ("position", 0.5060, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_135");
SetProperty ("localize", 0);
SetProperty ("position", 0.5400, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_136");
SetProperty ("localize", 0);
SetProperty ("position", 0.5740, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_137");
SetProperty ("localize", 0);
SetProperty ("position", 0.6080, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_138");
SetProperty ("localize", 0);
SetProperty ("position", 0.6420, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_139");
SetProperty ("localize", 0);
SetProperty ("position", 0.6760, 0.4500);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_140");
SetProperty ("localize", 0);
SetProperty ("position", 0.0300, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_141");
SetProperty ("localize", 0);
SetProperty ("position", 0.0640, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_142");
SetProperty ("localize", 0);
SetProperty ("position", 0.0980, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_143");
SetProperty ("localize", 0);
SetProperty ("position", 0.1320, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_144");
SetProperty ("localize", 0);
SetProperty ("position", 0.1660, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_145");
SetProperty ("localize", 0);
SetProperty ("position", 0.2000, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_146");
SetProperty ("localize", 0);
SetProperty ("position", 0.2340, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_147");
SetProperty ("localize", 0);
SetProperty ("position", 0.2680, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_148");
SetProperty ("localize", 0);
SetProperty ("position", 0.3020, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_149");
SetProperty ("localize", 0);
SetProperty ("position", 0.3360, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_150");
SetProperty ("localize", 0);
SetProperty ("position", 0.3700, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_151");
SetProperty ("localize", 0);
SetProperty ("position", 0.4040, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_152");
SetProperty ("localize", 0);
SetProperty ("position", 0.4380, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_153");
SetProperty ("localize", 0);
SetProperty ("position", 0.4720, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_154");
SetProperty ("localize", 0);
SetProperty ("position", 0.5060, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_155");
SetProperty ("localize", 0);
SetProperty ("position", 0.5400, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_156");
SetProperty ("localize", 0);
SetProperty ("position", 0.5740, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_157");
SetProperty ("localize", 0);
SetProperty ("position", 0.6080, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_158");
SetProperty ("localize", 0);
SetProperty ("position", 0.6420, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_159");
SetProperty ("localize", 0);
SetProperty ("position", 0.6760, 0.5100);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_160");
SetProperty ("localize", 0);
SetProperty ("position", 0.0300, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_161");
SetProperty ("localize", 0);
SetProperty ("position", 0.0640, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_162");
SetProperty ("localize", 0);
SetProperty ("position", 0.0980, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_163");
SetProperty ("localize", 0);
SetProperty ("position", 0.1320, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_164");
SetProperty ("localize", 0);
SetProperty ("position", 0.1660, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_165");
SetProperty ("localize", 0);
SetProperty ("position", 0.2000, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_166");
SetProperty ("localize", 0);
SetProperty ("position", 0.2340, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_167");
SetProperty ("localize", 0);
SetProperty ("position", 0.2680, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_168");
SetProperty ("localize", 0);
SetProperty ("position", 0.3020, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_169");
SetProperty ("localize", 0);
SetProperty ("position", 0.3360, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_170");
SetProperty ("localize", 0);
SetProperty ("position", 0.3700, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_171");
SetProperty ("localize", 0);
SetProperty ("position", 0.4040, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_172");
SetProperty ("localize", 0);
SetProperty ("position", 0.4380, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_173");
SetProperty ("localize", 0);
SetProperty ("position", 0.4720, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_174");
SetProperty ("localize", 0);
SetProperty ("position", 0.5060, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_175");
SetProperty ("localize", 0);
SetProperty ("position", 0.5400, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_176");
SetProperty ("localize", 0);
SetProperty ("position", 0.5740, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_177");
SetProperty ("localize", 0);
SetProperty ("position", 0.6080, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_178");
SetProperty ("localize", 0);
SetProperty ("position", 0.6420, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_179");
SetProperty ("localize", 0);
SetProperty ("position", 0.6760, 0.5700);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_180");
SetProperty ("localize", 0);
SetProperty ("position", 0.0300, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_181");
SetProperty ("localize", 0);
SetProperty ("position", 0.0640, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_182");
SetProperty ("localize", 0);
SetProperty ("position", 0.0980, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_183");
SetProperty ("localize", 0);
SetProperty ("position", 0.1320, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_184");
SetProperty ("localize", 0);
SetProperty ("position", 0.1660, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_185");
SetProperty ("localize", 0);
SetProperty ("position", 0.2000, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_186");
SetProperty ("localize", 0);
SetProperty ("position", 0.2340, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_187");
SetProperty ("localize", 0);
SetProperty ("position", 0.2680, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_188");
SetProperty ("localize", 0);
SetProperty ("position", 0.3020, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_189");
SetProperty ("localize", 0);
SetProperty ("position", 0.3360, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_190");
SetProperty ("localize", 0);
SetProperty ("position", 0.3700, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_191");
SetProperty ("localize", 0);
SetProperty ("position", 0.4040, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_192");
SetProperty ("localize", 0);
SetProperty ("position", 0.4380, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_193");
SetProperty ("localize", 0);
SetProperty ("position", 0.4720, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_194");
SetProperty ("localize", 0);
SetProperty ("position", 0.5060, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_195");
SetProperty ("localize", 0);
SetProperty ("position", 0.5400, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_196");
SetProperty ("localize", 0);
SetProperty ("position", 0.5740, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_197");
SetProperty ("localize", 0);
SetProperty ("position", 0.6080, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_198");
SetProperty ("localize", 0);
SetProperty ("position", 0.6420, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_199");
SetProperty ("localize", 0);
SetProperty ("position", 0.6760, 0.6300);
SetProperty ("scale", 0.35);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Textbox", "EnhancementId");
SetProperty ("localize", 0);
SetProperty ("position", 0.72, 0.10);

CreateComp ("Textbox", "EnhancementName");
SetProperty ("localize", 0);
SetProperty ("position", 0.72, 0.16);

CreateComp ("Textbox", "EnhancementDesc");
SetProperty ("localize", 0);
SetProperty ("position", 0.72, 0.22);

CreateComp ("Image", "EnhancementIcon");
SetProperty ("interactive", 0);
SetProperty ("position", 0.84, 0.42);
SetProperty ("align", "CENTER");
SetProperty ("image.bitmap", "ui/gfx/dot.png");

CreateComp ("Button", "CalculateMedalRequirements");
SetProperty ("position", 0.090, 0.93);
SetProperty ("align", "CENTER");
SetProperty ("scale", 0.6);
SetProperty ("button.text", "Medal requirements");

CreateComp ("Button", "GenerateMissingIcons");
SetProperty ("position", 0.255, 0.93);
SetProperty ("align", "CENTER");
SetProperty ("scale", 0.6);
SetProperty ("button.text", "Missing icons");

CreateComp ("Button", "GenerateHTML");
SetProperty ("position", 0.420, 0.93);
SetProperty ("align", "CENTER");
SetProperty ("scale", 0.6);
SetProperty ("button.text", "HTML page");

CreateComp ("Button", "GenerateTemplate");
SetProperty ("position", 0.585, 0.93);
SetProperty ("align", "CENTER");
SetProperty ("scale", 0.6);
SetProperty ("button.text", "Icon template");

CreateComp ("Button", "DeleteUnreferencedIcons");
SetProperty ("position", 0.750, 0.93);
SetProperty ("align", "CENTER");
SetProperty ("scale", 0.6);
SetProperty ("button.text", "Unused icons");

CreateComp ("Button", "Close");
SetProperty ("position", 0.915, 0.93);
SetProperty ("align", "CENTER");
SetProperty ("scale", 0.6);
SetProperty ("button.text", "Close");
