-- ui/editor/ModelViewer.lua: the model viewer. "Model" is the preview (drawn by the screen); the
-- panel on the right holds the file buttons, the statistics and one group per tab
-- ("TabGroup_<tab>"), shown by the screen when its tab is chosen. A component inside another is
-- placed by fractions of its parent's size; every group is the panel's size (410 x 720).

-- using default named events script 'ui/editor/ModelViewer-events.lua'

CreateComp ("Rectangle", "Model");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.3400, 0.5000);
SetProperty ("rectangle.rect_width", 870);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("align", "CENTER");
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("custom_draw", 1);

CreateComp ("Textbox", "Title");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0100, 0.0100);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Model viewer");

CreateComp ("Slider", "DrawScale");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.2000, 0.9600);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "DrawScaleLabel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0100, 0.9450);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Scale");

CreateComp ("Rectangle", "panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.6800, 0.0000);
SetProperty ("interactive", 0);
SetProperty ("rectangle.rect_width", 410);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0.05, 0.07, 0.09, 0.85);

CreateComp ("Button", "LoadModel");
SetProperty ("parent", "panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.2185, 0.0300);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 130);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Load model...");

CreateComp ("Button", "ReloadModel");
SetProperty ("parent", "panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5620, 0.0300);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Reload");

CreateComp ("Button", "Exit");
SetProperty ("parent", "panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.8429, 0.0300);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 90);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Exit");

CreateComp ("Button", "SaveModel");
SetProperty ("parent", "panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.2185, 0.0800);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 130);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Save");

CreateComp ("Button", "SaveModelAs");
SetProperty ("parent", "panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5620, 0.0800);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Save as");

CreateComp ("Editbox", "ModelFilename");
SetProperty ("parent", "panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.4995, 0.1300);
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 380);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 240);

CreateComp ("Marker", "ModelDetails");
SetProperty ("parent", "panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0312, 0.1600);
SetProperty ("marker.area_width", 410);
SetProperty ("marker.area_height", 720);

CreateComp ("Textbox", "ModelName");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0050);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "ModelVertices");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0400);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "ModelTriangles");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.4683, 0.0400);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "ModelSurfaces");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0700);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "ModelBones");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.4683, 0.0700);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "ModelVertexWeights");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.1000);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Checkbox", "LightingEnabled");
SetProperty ("inherit", "EditorCheckbox");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.1350);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "Lighting");
SetProperty ("checkbox.value", 1);
SetProperty ("checkbox.toggle_value_on_click", 1);

CreateComp ("Button", "GenerateTangentsAndBitangents");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.1873, 0.1900);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 130);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Tangents");

CreateComp ("Button", "FlipNormals");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5307, 0.1900);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 110);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Flip normals");

CreateComp ("Button", "ReverseTriangleOrder");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.1873, 0.2400);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 130);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Reverse winding");

CreateComp ("Button", "ReloadShaders");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5307, 0.2400);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 110);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Reload shaders");

CreateComp ("Button", "AmbientLightColor");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.1249, 0.2900);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Ambient");

CreateComp ("Button", "LightColor");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.3746, 0.2900);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Light");

CreateComp ("Button", "BackgroundColor");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.6556, 0.2900);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 110);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Background");

CreateComp ("Textbox", "LightRadiusLabel");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.3250);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Radius");

CreateComp ("Editbox", "light_radius");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.3434, 0.3400);
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 90);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 12);

CreateComp ("Textbox", "LightIntensityLabel");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.4995, 0.3250);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Intensity");

CreateComp ("Editbox", "light_intensity");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.8117, 0.3400);
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 70);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 12);
SetProperty ("editbox.text", "1");

CreateComp ("Checkbox", "DrawWireframe");
SetProperty ("inherit", "EditorCheckbox");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.3640);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "Wireframe");
SetProperty ("checkbox.toggle_value_on_click", 1);

CreateComp ("Checkbox", "DrawNormals");
SetProperty ("inherit", "EditorCheckbox");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.2341, 0.3640);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "Normals");
SetProperty ("checkbox.toggle_value_on_click", 1);

CreateComp ("Checkbox", "DrawWorldBaseVectors");
SetProperty ("inherit", "EditorCheckbox");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.4683, 0.3640);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "Axes");
SetProperty ("checkbox.toggle_value_on_click", 1);

CreateComp ("Checkbox", "DrawSkeleton");
SetProperty ("inherit", "EditorCheckbox");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.7024, 0.3640);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "Skeleton");
SetProperty ("checkbox.toggle_value_on_click", 1);

CreateComp ("Button", "Tab_Skeleton");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.1093, 0.4200);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 92);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Skeleton");

CreateComp ("Button", "Tab_Materials");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.3434, 0.4200);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 92);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Materials");

CreateComp ("Button", "Tab_Surfaces");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5776, 0.4200);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 92);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Surfaces");

CreateComp ("Button", "Tab_Animation");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.8117, 0.4200);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 92);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Animation");

CreateComp ("Textbox", "TabTitle");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.4500);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Marker", "TabGroup_Skeleton");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.4800);
SetProperty ("marker.area_width", 410);
SetProperty ("marker.area_height", 720);

CreateComp ("Textbox", "NumberOfBones");
SetProperty ("parent", "TabGroup_Skeleton");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Listbox", "Bones");
SetProperty ("parent", "TabGroup_Skeleton");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0300);
SetProperty ("localize", 0);
SetProperty ("listbox.bm_frame", "ui/gfx/listbox-frame.png");
SetProperty ("listbox.bm_selection", "ui/gfx/listbox-selection.png");
SetProperty ("listbox.font", "ui/editor/fonts/small.mft");
SetProperty ("listbox.content_size", 170, 200);
SetProperty ("listbox.ninepatch_margin", 8);

CreateComp ("Marker", "BoneInfoGroup");
SetProperty ("parent", "TabGroup_Skeleton");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.4683, 0.0300);
SetProperty ("marker.area_width", 410);
SetProperty ("marker.area_height", 720);

CreateComp ("Textbox", "BoneId");
SetProperty ("parent", "BoneInfoGroup");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "BoneParentId");
SetProperty ("parent", "BoneInfoGroup");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0300);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "BonePosition");
SetProperty ("parent", "BoneInfoGroup");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0600);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "BoneRotation");
SetProperty ("parent", "BoneInfoGroup");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0900);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Marker", "TabGroup_Materials");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.4800);
SetProperty ("marker.area_width", 410);
SetProperty ("marker.area_height", 720);

CreateComp ("DropDownList", "Materials");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("localize", 0);
SetProperty ("drop_down_list.bm_ninepatch", "ui/gfx/dropdown-9patch.png");
SetProperty ("drop_down_list.ninepatch_margin", 12);
SetProperty ("drop_down_list.ninepatch_width", 240);
SetProperty ("drop_down_list.font", "ui/editor/fonts/small.mft");

CreateComp ("Textbox", "ResolvedShaderEffectGPULit");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0500);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "ResolvedShaderEffectCPULit");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0750);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "Material_tags");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.1000);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "TextureLabel_Unnamed");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.1180);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Texture");

CreateComp ("Button", "SetTexture_");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5307, 0.1300);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Browse...");
SetProperty ("localize", 0);

CreateComp ("Button", "RemoveTexture_");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.8741, 0.1300);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 40);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "x");
SetProperty ("localize", 0);

CreateComp ("Textbox", "TextureLabel_Diffuse");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.1530);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Diffuse");

CreateComp ("Button", "SetTexture_Diffuse");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5307, 0.1650);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Browse...");
SetProperty ("localize", 0);

CreateComp ("Button", "RemoveTexture_Diffuse");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.8741, 0.1650);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 40);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "x");
SetProperty ("localize", 0);

CreateComp ("Textbox", "TextureLabel_Normal");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.1880);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Normal");

CreateComp ("Button", "SetTexture_Normal");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5307, 0.2000);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Browse...");
SetProperty ("localize", 0);

CreateComp ("Button", "RemoveTexture_Normal");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.8741, 0.2000);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 40);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "x");
SetProperty ("localize", 0);

CreateComp ("Textbox", "TextureLabel_Specular");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.2230);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Specular");

CreateComp ("Button", "SetTexture_Specular");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5307, 0.2350);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Browse...");
SetProperty ("localize", 0);

CreateComp ("Button", "RemoveTexture_Specular");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.8741, 0.2350);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 40);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "x");
SetProperty ("localize", 0);

CreateComp ("Textbox", "TextureLabel_Glow");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.2580);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Glow");

CreateComp ("Button", "SetTexture_Glow");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5307, 0.2700);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Browse...");
SetProperty ("localize", 0);

CreateComp ("Button", "RemoveTexture_Glow");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.8741, 0.2700);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 40);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "x");
SetProperty ("localize", 0);

CreateComp ("Textbox", "TextureLabel_SphereMap");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.2930);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Sphere map");

CreateComp ("Button", "SetTexture_SphereMap");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5307, 0.3050);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Browse...");
SetProperty ("localize", 0);

CreateComp ("Button", "RemoveTexture_SphereMap");
SetProperty ("parent", "TabGroup_Materials");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.8741, 0.3050);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 40);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "x");
SetProperty ("localize", 0);

CreateComp ("Marker", "TabGroup_Surfaces");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.4800);
SetProperty ("marker.area_width", 410);
SetProperty ("marker.area_height", 720);

CreateComp ("DropDownList", "Surfaces");
SetProperty ("parent", "TabGroup_Surfaces");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("localize", 0);
SetProperty ("drop_down_list.bm_ninepatch", "ui/gfx/dropdown-9patch.png");
SetProperty ("drop_down_list.ninepatch_margin", 12);
SetProperty ("drop_down_list.ninepatch_width", 240);
SetProperty ("drop_down_list.font", "ui/editor/fonts/small.mft");

CreateComp ("Textbox", "Surface_num_vertices");
SetProperty ("parent", "TabGroup_Surfaces");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0500);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "Surface_num_triangles");
SetProperty ("parent", "TabGroup_Surfaces");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0800);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "Surface_num_vertex_weights");
SetProperty ("parent", "TabGroup_Surfaces");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.1100);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Marker", "TabGroup_Animation");
SetProperty ("parent", "ModelDetails");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.4800);
SetProperty ("marker.area_width", 410);
SetProperty ("marker.area_height", 720);

CreateComp ("Textbox", "SpeedLabel");
SetProperty ("parent", "TabGroup_Animation");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, -0.0050);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Speed");

CreateComp ("Slider", "Speed");
SetProperty ("parent", "TabGroup_Animation");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5307, 0.0100);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");
SetProperty ("slider.value", 0.5);

CreateComp ("Button", "LoadAnimationSequence_0");
SetProperty ("parent", "TabGroup_Animation");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.3122, 0.0600);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 240);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Load Animation...");
SetProperty ("localize", 0);

CreateComp ("Marker", "Animation_0_controls");
SetProperty ("parent", "TabGroup_Animation");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0800);
SetProperty ("marker.area_width", 410);
SetProperty ("marker.area_height", 720);

CreateComp ("Textbox", "Animation_0_length");
SetProperty ("parent", "Animation_0_controls");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0050);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Checkbox", "Animation_0_play");
SetProperty ("inherit", "EditorCheckbox");
SetProperty ("parent", "Animation_0_controls");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.2185, 0.0050);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "Play");
SetProperty ("checkbox.toggle_value_on_click", 1);

CreateComp ("Textbox", "Animation_0_key_label");
SetProperty ("parent", "Animation_0_controls");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0400);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Time");

CreateComp ("Slider", "Animation_0_key");
SetProperty ("parent", "Animation_0_controls");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5307, 0.0500);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "Animation_0_blend_label");
SetProperty ("parent", "Animation_0_controls");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0750);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Blend");

CreateComp ("Slider", "Animation_0_blend_factor");
SetProperty ("parent", "Animation_0_controls");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5307, 0.0850);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");
SetProperty ("slider.value", 1);

CreateComp ("Button", "LoadAnimationSequence_1");
SetProperty ("parent", "TabGroup_Animation");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.3122, 0.2000);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 240);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Load Animation...");
SetProperty ("localize", 0);

CreateComp ("Marker", "Animation_1_controls");
SetProperty ("parent", "TabGroup_Animation");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.2200);
SetProperty ("marker.area_width", 410);
SetProperty ("marker.area_height", 720);

CreateComp ("Textbox", "Animation_1_length");
SetProperty ("parent", "Animation_1_controls");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0050);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Checkbox", "Animation_1_play");
SetProperty ("inherit", "EditorCheckbox");
SetProperty ("parent", "Animation_1_controls");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.2185, 0.0050);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "Play");
SetProperty ("checkbox.toggle_value_on_click", 1);

CreateComp ("Textbox", "Animation_1_key_label");
SetProperty ("parent", "Animation_1_controls");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0400);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Time");

CreateComp ("Slider", "Animation_1_key");
SetProperty ("parent", "Animation_1_controls");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5307, 0.0500);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "Animation_1_blend_label");
SetProperty ("parent", "Animation_1_controls");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0750);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Blend");

CreateComp ("Slider", "Animation_1_blend_factor");
SetProperty ("parent", "Animation_1_controls");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5307, 0.0850);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");
SetProperty ("slider.value", 1);
