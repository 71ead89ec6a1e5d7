-- The licence agreement's version: the main menu asks the player to accept the agreement
-- while "use" is true and the accepted version stored in the user settings is below this.
use = true
version = 1
