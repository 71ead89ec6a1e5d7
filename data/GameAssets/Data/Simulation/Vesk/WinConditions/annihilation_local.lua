-- The texts of the win condition "annihilation".
display_name = "Annihilation"
