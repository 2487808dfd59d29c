DM_GetValue("mem://db.xml", 0, 0, "a") VQ_CallExtension("ShowPopup", "x") VQ_CallExtension("OpenURL", "y") VQ_FileExists("res://data")
