#include "data/DataManager.h"

#include "data/DMDatabaseFile.inl"
#include "data/DMTemplates.inl"

template class DMNodeT<GameDMConfig>;
template class DMArrayT<GameDMConfig>;
template class DMDatabaseT<GameDMConfig>;
template class DataManagerT<GameDMConfig>;
