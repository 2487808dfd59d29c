print(StringGetToken("a,b,", ",", 2), StringGetNumberOfTokens("a,b", ","), GetFormattedTime(3661000, "MM:SS"))
