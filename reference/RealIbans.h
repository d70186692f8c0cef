#pragma once

#include <cstddef>

// Real IBANs published by their holders (charities, town halls, banks' own
// accounts), or built from real domestic account numbers so published, with
// their IBAN check digits; two or more for each national rule.
struct RealIban {
    const char* name;
    const char* iban;
    // A character that the national rule covers, counted from 1 in the
    // IBAN; 0 for the last one.
    std::size_t covered = 0;
};

// clang-format off
inline constexpr RealIban RealIbans[] = {
    RealIban{"IT_CroceRossa", "IT38R0760103000000000900050"},
    RealIban{"IT_RegioneMarche", "IT17Y0760102600001034116044"},
    RealIban{"IT_ComuneAmatrice", "IT28M0832773470000000006000"},
    RealIban{"IT_UnAiutoSubito", "IT17E0335901600100000145551"},
    RealIban{"SM_Registry", "SM86U0322509800000000270100"},
    RealIban{"BE_Kredietbank", "BE03731018664084"},
    RealIban{"BE_Belfius", "BE05001362993375"},
    RealIban{"BE_Remainder0", "BE54310100270097"},
    RealIban{"MC_MairieDeMonaco", "MC5812098041241755050020076"},
    RealIban{"MC_LetterInAccount", "MC1112739000700011111000H79"},
    RealIban{"FR_Registry", "FR1420041010050500013M02606"},
    RealIban{"ES_LaCaixa", "ES9121000418450200051332"},
    RealIban{"ES_Santander", "ES5800490290342413528341"},
    RealIban{"ES_Popular", "ES0400750078060500050355"},
    RealIban{"PT_CruzVermelha", "PT50001000003631911000174"},
    RealIban{"PT_Unicef", "PT50003300005013190122905"},
    RealIban{"NO_Published1", "NO0215037577003"},
    RealIban{"NO_Published2", "NO5997501101463"},
    RealIban{"NO_Remainder0", "NO0560110516994"},
    RealIban{"FI_PunainenRistiAktia", "FI1840551110001397"},
    RealIban{"FI_PunainenRistiDanske", "FI0280001900225005"},
    RealIban{"FI_PunainenRistiNordea", "FI0622191800068000"},
    RealIban{"EE_SakuMajaSwedbank", "EE122200001120243762"},
    RealIban{"EE_SakuMajaSeb", "EE941010002021027005"},
    RealIban{"EE_SakuMajaLhv", "EE667700771002776959"},
    RealIban{"SI_RdeciKriz", "SI56040000277766910"},
    RealIban{"SI_Karitas", "SI56021400015556761"},
    RealIban{"SI_RdeciKrizUkrajina", "SI56031001111122296"},
    RealIban{"ME_Published1", "ME25540300002379920109"},
    RealIban{"ME_Published2", "ME25510000000006234133"},
    RealIban{"RS_CrveniKrst", "RS35200262749130103349"},
    RealIban{"RS_Budzet", "RS35840000073216184359"},
    RealIban{"MK_CrvenKrst", "MK07300000001327966"},
    RealIban{"MK_Registry", "MK07250120000058984"},
    RealIban{"BA_CrveniKriz", "BA391340011130004680"},
    RealIban{"BA_Registry", "BA391290079401028494"},
    RealIban{"HR_CrveniKriz", "HR6923400091511555516"},
    RealIban{"HR_Registry", "HR1210010051863000160"},
    RealIban{"PL_CzerwonyKrzyzTurcja", "PL16116022020000000277183060", 12},
    RealIban{"PL_CzerwonyKrzyzUkraina", "PL07116022020000000255839342", 7},
    RealIban{"CZ_Komercni", "CZ6907101781240000004159"},
    RealIban{"CZ_Cnb", "CZ1103000000000280154417"},
    RealIban{"SK_CervenyKriz", "SK6502000000000000665555"},
    RealIban{"SK_Hemofilici", "SK0602000000001794994151"},
    RealIban{"HU_Voroskereszt", "HU37104050040002654700000000"},
    RealIban{"HU_Registry", "HU42117730161111101800000000"},
    RealIban{"AL_MinistriaMbrojtjesLek", "AL29212110160000000000300001", 5},
    RealIban{"AL_MinistriaMbrojtjesEur", "AL72212110160000000000300003", 11},
    RealIban{"AL_UrdhriMaltesLek", "AL21206510170000600302913101", 12},
    RealIban{"AL_Registry", "AL47212110090000000235698741", 7},
    RealIban{"TN_BctFondsCitoyen", "TN5900038000410911100015"},
    RealIban{"TN_Registry", "TN5910006035183598478831", 10},
    RealIban{"IS_RaudiKrossinn", "IS460342260000125302692649", 17},
    RealIban{"IS_Registry", "IS140159260076545510730339", 24}
};
// clang-format on
