#pragma once
// The maker's key of the registry (under HKEY_CURRENT_USER "software"); the product's key lies below it
// and holds every setting, group record, memo and schedule.
inline constexpr char kMakerKey[] = "ORVANTEL";
