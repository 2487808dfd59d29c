#pragma once
// The game's data-manager instance: every game data file, profiles and saves.
#include "data/DMTemplates.h"
#include "data/XMLReader.h"

class DMNode;
class DMArray;
class DMDatabase;

struct GameDMConfig {
    typedef DMNode Node;
    typedef DMArray Array;
    typedef DMDatabase Database;
    typedef XMLReader Reader;
    static constexpr int kEngine = 0;
    static constexpr size_t kTextLimit = XMLReader::kTokenLimit;  // longest tag or text the reader takes
};

class DMNode : public DMNodeT<GameDMConfig> {};

class DMArray : public DMArrayT<GameDMConfig> {};

class DMDatabase : public DMDatabaseT<GameDMConfig> {};

class DataManager : public DataManagerT<GameDMConfig> {};
