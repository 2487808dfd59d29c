// The game's currencies ("CREDITS", "LIFETIME_CREDITS"): signed 32-bit amounts kept in the active
// profile, category "VIRTUAL_CURRENCY", node <currency>, attribute "amount", as "%d" text.
// Main thread only.
#pragma once

#include <stdint.h>

class VirtualCurrency {
public:
    // amount > 0 is added (the sum stops at 2147483647); 0 or less changes nothing.
    static void AddVirtualCurrency(const char* currency, int32_t amount);
    // False for a negative amount or one above the balance; true otherwise (0 writes nothing).
    static bool SpendVirtualCurrency(const char* currency, int32_t amount);
    static bool CanSpendVirtualCurrency(const char* currency, int32_t amount);
    // The stored amount; 0 when absent, not a number or negative (a negative one is reported once);
    // 2147483647 for an amount past 32 bits (reported once).
    static int32_t GetAmountOfVirtualCurrency(const char* currency);

    // Registers VC_AddVirtualCurrency, VC_SpendVirtualCurrency, VC_CanSpendVirtualCurrency and
    // VC_GetAmountOfVirtualCurrency inside one engine-lock bracket.
    static void RegisterLuaFunctions();
};
