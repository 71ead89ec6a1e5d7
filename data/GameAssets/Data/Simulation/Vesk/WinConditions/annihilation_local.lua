-- The texts and colours of the win condition "annihilation".
Localization = {
    title = "Annihilation",
    description = "Destroy every enemy unit and structure.",
    win_message = "The enemy is annihilated.",
    lose_message = "Your forces are annihilated.",
}
Config = {
    primaryColour = "FFC03020",
    secondaryColour = "FF202020",
}
