VC_AddVirtualCurrency("CREDITS", 1e300) VC_SpendVirtualCurrency("CREDITS", -1) VQ_CreateBitmap("x", 1e9, 2)
