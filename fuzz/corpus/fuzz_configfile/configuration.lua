-- settings
Settings =
{
    MasterVolume = 200,
    ["odd name"] = -3,
}
