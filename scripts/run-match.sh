#!/bin/sh
# The program's main job on the sample data: a headless match between two computer players,
# recorded (with "dev", saving the world at frame 50), then played back with every recorded
# checksum compared against the replay's run, then resumed from the frame-50 save and played to
# the recording's last frame with every checksum from the save on compared with the recorded one,
# then recorded once more with the presentation (the switch
# "presentation": the camera following a squad, key events, sounds, shakes, team colours, a
# screenshot every 10 frames, the visuals the animator records made, its "visuals:" line, and
# the physics world stepped each frame and written to LOG:physics_snapshot.bullet),
# whose checksum stream must equal the first recording's, and whose replay is played back with
# the presentation on, every recorded checksum compared; last, the
# menu front end alone with "dev" (its start work on its loader thread), toured by a UI script
# (scripts/tour_frontend.lua: the start-up movie skipped, the loading screen, the main menu, the
# options screen with a preset and back, the options again with a drop-down changed and
# accepted, the army painter with a new chapter accepted (saved to the profile), the news
# screen, a popup menu, the quit question answered; five pictures and the screens' own copied
# to <build>/screenshots/frontend_*.png) in a user folder of its own, and given console lines on
# standard input: a Lua line and the key-binding functions. Then the game history's saved
# replays toured by a UI script (scripts/tour_history.lua) in a user folder of its own whose
# Playback folder holds run 1's replay as match.rec: the replay tab lists it, its row selected
# shows its map, and the play button plays it to its last frame with every checksum compared
# (the summary's "history:" line). Last, a skirmish between two real
# computer players (Vendrake against Ordovar, scripts/skirmish_record.lua), recorded until a
# side is annihilated or the scenario's time limit, played back with every checksum compared,
# and recorded again with the same seed, whose command stream must be equal; its checksum
# stream is compared with tests/golden/ash_fields_skirmish.txt. Last, the sample campaign's first
# mission started through the campaign (scripts/campaign_mission.lua), played to its mission
# script's win, settled in the campaign hub and saved, in a user folder of its own; then the
# campaign toured through the War Room by a UI script (scripts/tour_campaign.lua: a new
# campaign, mission 1's briefing, deployment and launch, its win, run 9's saved campaign with
# its reward chosen, an item equipped in the squad window, the exit to the main menu; the
# summary's "war room:" line, the pictures copied to <build>/screenshots/campaign_*.png). Last, the
# UI test card opened, clicked and sent a text twice by a UI script (scripts/ui_testcard.lua)
# in a user folder of its own, its picture copied to <build>/screenshots/test_card.png. Last, a
# presented match whose slot 0 is the local human (scripts/match_ui.lua): the exec script
# (scripts/ui_cheat.lua) calls the in-game UI's cheat_resources(99.9) at frame 30, whose player
# command goes through the UI's command path into the recording; the replay plays it back with
# every checksum compared. In the same frame it asks the debug library for the picture of the
# map's impassability (Path_DumpImpassImage), copied to <build>/screenshots/debug_grid.png. Last, the same match with its local human played by a UI script
# (scripts/ui_orders.lua: a box around player 1000's two starting squads, a right-click move
# order on the ground, control group 1 assigned with Ctrl+1 and recalled with 1), recorded
# twice in two user folders, whose command streams must be equal, and played back with every
# checksum compared (UI_ORDERS_RATE steps a second, default 20). Last, the same match drawn with
# its HUD shown and played through the HUD by a UI script (scripts/tour_hud.lua: the pickets
# boxed and their smoke barrage cast on the ground through the command card, a squad boxed, the
# world side's plates and marks copied to <build>/screenshots/world_ui.png and the picture of
# the HUD to <build>/screenshots/hud.png, the command card's attack-move button and a click on
# the ground, a right click on the minimap, the tech tree's button and its first slot, then the
# pickets again laying out a drill yard through the card with its facing click, the card's
# picture copied to <build>/screenshots/command_card.png and, once the squad took the strategic
# point, the minimap with its blips and the point's cue copied to
# <build>/screenshots/minimap.png; then Escape twice, the selection emptied and the pause menu
# opened, copied to <build>/screenshots/pause_menu.png, the options dialog's master volume
# slider clicked in its middle and the dialog cancelled, the menu's resume, and the scenario's
# end with the victory window over the last frame, copied to <build>/screenshots/victory.png),
# in a user folder of its own, and its replay played back with every checksum compared, and
# played back once more, drawn with its replay controls on screen (scripts/tour_playback.lua:
# the fast-forward button pressed once from normal speed to twice that, the picture copied to
# <build>/screenshots/playback.png). Last, the same match with the map's second scenario
# script, which
# drives the HUD (scripts/match_ui_script.lua, Maps/FreeForAll/ash_fields_ui.vesk: two
# objectives, the HUD's arrow toward the east gate, a boss bar, a prompt, squad tabs, a win
# warning, an event cue, a hint point, Sergeant Vell's line in the talking head, a fade out and
# in and an animatic that holds the steps), drawn and pictured after each of its steps by a UI
# script (scripts/ui_script_tour.lua; the pictures copied to <build>/screenshots/scripted_*.png
# and talking_head.png), and its replay played back with every checksum compared. Last, the
# online leg (scripts/run-online.sh): our online service, afl2online beside the program, on a
# free port with the sample seed, and two instances logged in to it as alice and bob, friends,
# each of which must see the other online in this game; then alice hosts a lobby "make run"
# (scripts/online_host.lua), bob finds it by name and joins (scripts/online_join.lua), both
# read the players online and the channel list and join the lobby's #Match, where bob says a
# line alice hears, a short match is recorded on both and each replay plays back alone
# (scripts/online_playback.lua). Then the lobby leg (scripts/run-lobby.sh): the service again
# and two instances driven by UI scripts from the main menu's game list (alice hosts on the
# four-player map the map tool makes in a copy of the data, bob joins her row by a double click)
# through the set-up form, where both pick a hero, alice seats a computer player through a
# slot's menu and bob's custom badge travels to her machine, to a started match and back to the
# post-game form, the game history's leaderboard tab and the saved replay's playback; its
# pictures go to <build>/screenshots/lobby_game_list.png and lobby_setup.png.
#   scripts/run-match.sh <afl2 program> [seconds of play, default 30]
# The match legs step SIM_RATE times a second (default 50: five times real time; the switch
# "simrate" of the exec scripts). A user folder without settings gets a settings file that asks
# for vertical sync, so the headless display paces the frames and the runs idle between them;
# the summary gives each run's processor time against its wall time.
# The recording's checksum stream is compared with the golden one in
# tests/golden/ash_fields_match.txt (scripts/golden-stream.sh; `make golden` rewrites it).
# Exits 0 only when every run exits 0, every recorded frame played back, checksums were compared
# and none differed, the match statistics of the playback and the resumed run equal the
# recording's, the stream equals the golden one (or a prefix of it, for a shorter match), and the
# online and lobby legs passed, and the game history's replay tab listed run 1's replay and
# played it back to its last frame without a checksum error. A match of fewer than 6 seconds
# ends before frame 50 and has no resumed run.
set -u
program=$(realpath "$1")
seconds=${2:-30}
scripts=$(realpath "$(dirname "$0")")
# The replay's checksum stream is compared with the committed golden stream (make golden).
checksums="$(dirname "$program")/../tools/replaychecksums"
golden="$scripts/../tests/golden/ash_fields_match.txt"
skirmishgolden="$scripts/../tests/golden/ash_fields_skirmish.txt"
# The skirmish between computer players steps SKIRMISH_RATE times a second (default 1000: a
# hundred times real time, or as fast as the machine goes).
skirmishrate=${SKIRMISH_RATE:-1000}
cd "$scripts/../data" || exit 1
record=$(mktemp)
playback=$(mktemp)
resume=$(mktemp)
presented=$(mktemp)
presentedplay=$(mktemp)
barestream=$(mktemp)
presentedstream=$(mktemp)
console=$(mktemp)
barereplay=$(mktemp)
skirmish=$(mktemp)
skirmishplay=$(mktemp)
skirmishagain=$(mktemp)
skirmishreplay=$(mktemp)
skirmishcommands=$(mktemp)
skirmishagaincommands=$(mktemp)
# The skirmish runs in a user folder of its own without settings: no vertical sync, so it steps
# as fast as its rate asks.
skirmishuser=$(mktemp -d)
# The campaign mission's user folder: no earlier campaign save stands in.
campaign=$(mktemp)
campaignuser=$(mktemp -d)
# The survival runs: the first and the second run share a user folder; the playback and the
# resumed run each get a fresh one holding only what they play.
survival=$(mktemp)
survivalplay=$(mktemp)
survivalresume=$(mktemp)
survivalagain=$(mktemp)
survivaluser=$(mktemp -d)
survivalfresh=$(mktemp -d)
survivalresumeuser=$(mktemp -d)
# The UI test card's run, in a user folder of its own (its picture goes to its Screenshots).
uirun=$(mktemp)
uiuser=$(mktemp -d)
# The UI command path's recording and playback share a user folder of their own.
uicmd=$(mktemp)
uicmdplay=$(mktemp)
uicmduser=$(mktemp -d)
# The UI orders' two recordings each have a user folder of their own (each run writes its
# trace.txt there); the playback plays the first one's replay in its folder.
uiorders=$(mktemp)
uiordersagain=$(mktemp)
uiordersplay=$(mktemp)
uiordersstream=$(mktemp)
uiordersagainstream=$(mktemp)
uiordersuser=$(mktemp -d)
uiordersagainuser=$(mktemp -d)
# The HUD run's recording and playback share a user folder of their own (its picture goes to its
# Screenshots).
hudrun=$(mktemp)
hudplay=$(mktemp)
# Its replay watched with the replay controls, in the same user folder.
pbplay=$(mktemp)
huduser=$(mktemp -d)
# The scripted HUD run's recording and playback, in a user folder of their own.
scriptedrun=$(mktemp)
scriptedplay=$(mktemp)
scripteduser=$(mktemp -d)
# The online leg's report (scripts/run-online.sh keeps its folders to itself).
onlinerun=$(mktemp)
# The game history's replay run (its user folder is made and removed with it).
historyrun=$(mktemp)
trap 'rm -f "$onlinerun" "$historyrun" "$tourcampaign"; rm -f "$scriptedrun" "$scriptedplay"; rm -rf "$scripteduser"; rm -f "$hudrun" "$hudplay" "$pbplay"; rm -rf "$huduser"; rm -f "$uiorders" "$uiordersagain" "$uiordersplay" "$uiordersstream" "$uiordersagainstream"; rm -rf "$uiordersuser" "$uiordersagainuser"; rm -f "$uirun" "$uicmd" "$uicmdplay"; rm -rf "$uiuser" "$uicmduser"; rm -f "$record" "$playback" "$resume" "$presented" "$presentedplay" "$barestream" "$presentedstream" \
  "$barereplay" "$console" "$skirmish" "$skirmishplay" "$skirmishagain" "$skirmishreplay" \
  "$skirmishcommands" "$skirmishagaincommands" "$campaign" "$survival" "$survivalplay" \
  "$survivalresume" "$survivalagain"; rm -rf "$skirmishuser" "$campaignuser" "$survivaluser" \
  "$survivalfresh" "$survivalresumeuser"' EXIT
# The user folder's saved games ("SAVE:"): no save of an earlier run may stand in.
save="${XDG_DATA_HOME:-$HOME/.local/share}/AFL2/Saved Games/match_f50.sv"
rm -f "$save"
# The presentation run's screenshots ("SCREEN:presentation_f<frame>.tga"), counted and removed.
screens="${XDG_DATA_HOME:-$HOME/.local/share}/AFL2/Screenshots"
rm -f "$screens"/presentation_f*.tga
resumed=no
[ "$seconds" -ge 6 ] && resumed=yes
simrate=${SIM_RATE:-50}
# The display settings ("SETTINGS:configuration.lua"): a user's own are kept as they are; a
# first run's have vsync, sun shadows of both maps, the terrain's full detail (its grass), the
# bloom of the post-process, the water's reflection, rain with splashes on models and the
# presentation's physics world at level 2 (dying soldiers fall as ragdolls, shells throw things
# about; a quality the file does not name starts at its lowest level; the physics world only
# with "Physics" above 0).
settings="${XDG_DATA_HOME:-$HOME/.local/share}/AFL2/Settings/configuration.lua"
if [ ! -e "$settings" ]; then
  mkdir -p "$(dirname "$settings")" &&
    printf '%s\n' "-- Game settings, written by the game." "Settings =" "{" "	Shadows = 3," \
      "	TerrainDetail = 2," "	PostProcessing = 2," "	Reflections = 1," "	RainDetail = 3," \
      "	Physics = 2," "	vsync = 1," "}" >"$settings"
fi
# On when the setting is neither unset (-1) nor 0.
vsyncvalue=$(sed -n 's/^[[:space:]]*vsync[[:space:]]*=[[:space:]]*\(-\{0,1\}[0-9]*\).*/\1/p' \
  "$settings" 2>/dev/null | head -n 1)
vsync=off
[ -n "$vsyncvalue" ] && [ "$vsyncvalue" != 0 ] && [ "$vsyncvalue" != -1 ] && vsync=on

echo "afl2: run 1: recording a ${seconds}-second match (scripts/match_record.lua)..."
"$program" -dev -Init scripts/match_record.lua -exec scripts/match_save.lua \
  -matchseconds "$seconds" -simrate "$simrate" >"$record" 2>&1
code1=$?
# A replay stands on its last frame until the viewer leaves: the same exec script leaves a
# second after the game over or after the recording's last frame. A loaded machine simulates
# slower than real time, so the seconds are only a last resort, well beyond the recording's.
recorded=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$record" | head -n 1)
lastframe=""
[ -n "$recorded" ] && lastframe="-quitframe $recorded"
echo "afl2: run 2: playing the replay back (scripts/match_playback.lua)..."
# shellcheck disable=SC2086 # lastframe is a switch and its value, or nothing
"$program" -Init scripts/match_playback.lua -exec scripts/end_match.lua $lastframe \
  -matchseconds $((seconds * 4 + 3)) -simrate "$simrate" >"$playback" 2>&1
code2=$?
code3=0
if [ "$resumed" = yes ]; then
  echo "afl2: run 3: resuming the match from its frame-50 save (scripts/match_resume.lua)..."
  # shellcheck disable=SC2086
  "$program" -Init scripts/match_resume.lua -exec scripts/end_match.lua $lastframe \
    -matchseconds $((seconds * 4 + 3)) -simrate "$simrate" >"$resume" 2>&1
  code3=$?
fi

# The bare recording and its stream, kept before the presentation run records over its replay.
barecopied=no
bareread=no
barefile=$(sed -n 's/^afl2: replay saved: //p' "$record" | head -n 1 | sed 's/ ([0-9]* bytes)$//')
if [ -n "$barefile" ] && cp "$barefile" "$barereplay"; then
  barecopied=yes
  "$checksums" "$barereplay" >"$barestream" 2>/dev/null && bareread=yes
fi
echo "afl2: run 4: recording the match again with its presentation (scripts/match_presentation.lua)..."
# "-render gl": the GL adapter when the device inspection lists it (the match is then drawn at
# 1280 x 720 and frame 120 and the minimap written as SCREEN:ash_fields_match.png and
# SCREEN:ash_fields_minimap.png, and the weather as SCREEN:ash_fields_sky.png,
# SCREEN:ash_fields_water.png and SCREEN:ash_fields_rain.png, and the intro cinematic from its
# camera at three moments as SCREEN:ash_fields_intro_1.png to _3.png, named on the summary's
# "cinematic pictures:" line), else the null device; the "drawn:" line says which. The match's
# loading screen, as it ends, is written as SCREEN:game_load.png on the GL device.
rm -f "$screens"/ash_fields_match.png "$screens"/ash_fields_minimap.png \
  "$screens"/ash_fields_sky.png "$screens"/ash_fields_water.png "$screens"/ash_fields_rain.png \
  "$screens"/ash_fields_intro_[0-9]*.png "$screens"/game_load.png
"$program" -dev -Init scripts/match_record.lua -exec scripts/match_save.lua \
  -matchseconds "$seconds" -simrate "$simrate" -presentation scripts/match_presentation.lua \
  -render gl >"$presented" 2>&1
code4=$?
presentation=$(sed -n 's/^afl2: presentation: //p' "$presented" | head -n 1)
# "afl2: game load screen: <layout> layout, <n> player rows, <state>, picture game_load.png"
gameload=$(sed -n 's/^afl2: game load screen: //p' "$presented" | head -n 1)
case "$gameload" in
  *", picture game_load.png") [ -s "$screens/game_load.png" ] ||
    gameload="${gameload%, picture game_load.png}, picture missing" ;;
esac
# The presented recording played back with its presentation: the visual side never changes a
# checksum of the replay's run either.
echo "afl2: run 4b: playing the presented replay back with its presentation..."
# shellcheck disable=SC2086
"$program" -Init scripts/match_playback.lua -exec scripts/end_match.lua $lastframe \
  -matchseconds $((seconds * 4 + 3)) -simrate "$simrate" \
  -presentation scripts/match_presentation.lua >"$presentedplay" 2>&1
code4b=$?
echo "afl2: run 5: the front end toured by a UI script (scripts/tour_frontend.lua), console lines on standard input..."
# In a user folder of its own (with the display settings above, so that vertical sync paces
# its frames): the tour's pictures are the only ones in its Screenshots folder. "-render gl":
# the screens are drawn and their pictures taken when an EGL device can be made. The tour ends
# the program by answering the quit question; the frame limit only stops a tour that hangs
# (its unrun steps then fail the run).
feuser=$(mktemp -d)
mkdir -p "$feuser/AFL2/Settings" && cp "$settings" "$feuser/AFL2/Settings/" 2>/dev/null
printf "print(6 * 7)\nbind('Ctrl+F5', 'print(1)')\nbind('Hyper+F5', 'x')\nbind_list()\n" |
  XDG_DATA_HOME="$feuser" "$program" -dev -uiscript scripts/tour_frontend.lua -render gl \
  -frontendframes 40000 >"$console" 2>&1
code5=$?
consolelines=$(grep -c '^\]' "$console")
consoleanswer=no
grep -q 'LUA -- 42$' "$console" && consoleanswer=yes
listed=$(sed -n '/key bindings$/,$p' "$console" | grep -c "has been bound to")
refused=$(grep -c "invalid bind key 'Hyper+F5'" "$console")
consoletrace=$(sed -n 's/^afl2: trace log //p' "$console" | head -n 1)
fethread="not on its loader thread"
[ -n "$consoletrace" ] && grep -q "threaded loading task complete" "$consoletrace" 2>/dev/null &&
  fethread="on its loader thread"
# The tour, as the run traced it: the start-up movie skipped, the loading screen and the main
# menu seen, the screens it went through, the quit question answered (no closed the box, then
# yes ended the program from the main menu: every step run, no frame limit reached), and its
# pictures.
fetraced() { [ -n "$consoletrace" ] && grep -F -- "$1" "$consoletrace" 2>/dev/null | head -n 1; }
feskip="start-up movie not skipped"
[ -n "$(fetraced "FE -- The start-up movie was skipped")" ] && feskip="start-up movie skipped"
feloading="no loading screen"
[ -n "$(fetraced "UI -- ui/movies/front_end/app_loading visible after")" ] && feloading="loading screen"
femenu="no main menu"
fefirst=$( [ -n "$consoletrace" ] && sed -n 's/.*FE -- first screen \([a-z_]*\)$/\1/p' "$consoletrace" 2>/dev/null | head -n 1)
[ "$fefirst" = main_menu ] && femenu="main menu"
fescreens=$( [ -n "$consoletrace" ] && sed -n 's/.*FE -- screen transition [a-z_]* -> \([a-z_]*\)$/\1/p' "$consoletrace" 2>/dev/null)
fetransitions=$(printf '%s' "$fescreens" | grep -c .)
# Screens are named by their form ids without the "_form" ending ("options_form": options).
fechain="${fefirst:-no screen}"
for screen in $fescreens; do fechain="$fechain -> ${screen%_form}"; done
fequit="quit box not answered"
if [ "$code5" -eq 0 ] && [ -n "$(fetraced "UI -- script scripts/tour_frontend.lua: ")" ] &&
   [ -n "$(fetraced "UI -- expect 'Receive_DeleteMessageBox' on message_box: 1, as expected")" ] &&
   [ -n "$(fetraced "MainMenuForm::OnQuitCallback: shutdown requested")" ] &&
   [ -z "$(fetraced "(switch 'frontendframes'), quitting")" ]; then
  fequit="quit box answered"
fi
fepictures=0
fecopies="$(dirname "$program")/../screenshots"
for picture in loading_screen main_menu options quit_box popup_menu; do
  if [ -n "$(fetraced "UI -- shot $picture: SCREEN:$picture.png")" ] &&
     [ -s "$feuser/AFL2/Screenshots/$picture.png" ] && mkdir -p "$fecopies" &&
     cp "$feuser/AFL2/Screenshots/$picture.png" "$fecopies/frontend_$picture.png"; then
    fepictures=$((fepictures + 1))
  fi
done
fepicturetext="$fepictures pictures"
[ "$fepictures" -eq 0 ] && [ -n "$(fetraced "UI -- shot loading_screen: no picture (no GL device)")" ] &&
  fepicturetext="no pictures (no GL device)"
# The screens behind the menu, as the tour traced them: the licence agreement accepted, the
# credits rolled (their items) and ended by Escape, preset 2 picked and then custom after one
# more change, cancelled (nothing applied), a tooltip shown; and their pictures.
felicence="licence not accepted"
[ -n "$consoletrace" ] && grep -q "FE -- Licence agreement [0-9]* accepted$" "$consoletrace" 2>/dev/null &&
  felicence="licence accepted"
fecredititems=$( [ -n "$consoletrace" ] && sed -n 's/.*FE -- CreditsScreen - rolling \([0-9]*\) items$/\1/p' "$consoletrace" 2>/dev/null | head -n 1)
fecreditend=$( [ -n "$consoletrace" ] && sed -n "s/.*FE -- Credits over 'main_menu' ended (\(.*\))\$/\1/p" "$consoletrace" 2>/dev/null | head -n 1)
fecredits="credits not rolled"
[ -n "$fecredititems" ] && [ -n "$fecreditend" ] && fecredits="credits rolled (${fecredititems} items, ${fecreditend})"
feoptions="options preset not picked"
feapplied=""
if [ -n "$(fetraced "UI -- expect 'Receive_SetDropDownSelection' on options_form with 7, 2: 1, as expected")" ]; then
  feoptions="options preset 2"
  [ -n "$(fetraced "UI -- expect 'Receive_SetDropDownSelection' on options_form with 7, 4: 1, as expected")" ] &&
    feoptions="$feoptions -> custom"
  # Back leaves the options without applying them: nothing is applied before the first way
  # back to the menu (the second visit accepts).
  feback=$( [ -n "$consoletrace" ] && grep -n -F "FE -- screen transition options_form -> main_menu" "$consoletrace" 2>/dev/null | head -n 1 | cut -d: -f1)
  feapplied=$( [ -n "$consoletrace" ] && grep -n -F "FE -- Options applied" "$consoletrace" 2>/dev/null | head -n 1 | cut -d: -f1)
  if [ -n "$feback" ]; then
    if [ -z "$feapplied" ] || [ "$feapplied" -gt "$feback" ]; then
      feoptions="$feoptions (cancelled)"
    else
      feoptions="$feoptions (applied)"
    fi
  fi
fi
fetooltip="no tooltip"
[ -n "$(fetraced "UI -- expect 'ShowGeneric' on tooltip: 1, as expected")" ] && fetooltip="tooltip shown"
fescreenpictures=0
for picture in licence credits options_preset tooltip; do
  if [ -n "$(fetraced "UI -- shot $picture: SCREEN:$picture.png")" ] &&
     [ -s "$feuser/AFL2/Screenshots/$picture.png" ] && mkdir -p "$fecopies" &&
     cp "$feuser/AFL2/Screenshots/$picture.png" "$fecopies/frontend_$picture.png"; then
    fescreenpictures=$((fescreenpictures + 1))
  fi
done
fescreenpicturetext="$fescreenpictures pictures"
[ "$fescreenpictures" -eq 0 ] && [ -n "$(fetraced "UI -- shot licence: no picture (no GL device)")" ] &&
  fescreenpicturetext="no pictures (no GL device)"
# The screens the tour showed with a picture each: the main menu, the options form (a drop-down
# changed, which turned the automatic settings off, and accepted), the army painter (a new
# chapter named through the input box) and the news panel (its announcements and update
# notes sent); the accepted option found in the settings file and the new chapter in the
# profile after the program ended; movie calls that neither the runtime nor the movie answered
# (traced as each movie goes).
feshown=""
fepngs=0
for screen in main_menu options_form army_painter news; do
  case $screen in
    main_menu) seen=$fefirst ;;
    options_form) seen=$( [ -n "$(fetraced "UI -- expect 'Receive_SetAutomaticSettingsToggledOn' on options_form: 1, as expected")" ] && echo options_form) ;;
    army_painter) seen=$( [ -n "$(fetraced "UI -- ui/movies/front_end/input_box visible after")" ] &&
                          [ -n "$(fetraced "UI -- ui/movies/front_end/army_painter visible after")" ] && echo army_painter) ;;
    news) seen=$( [ -n "$(fetraced "FE -- screen transition main_menu -> news")" ] &&
                  [ -n "$(fetraced "UI -- expect 'Receive_AddAllLines' on news: 2, as expected")" ] && echo news) ;;
  esac
  [ "$seen" = "$screen" ] || continue
  feshown="${feshown:+$feshown, }$screen"
  if [ -n "$(fetraced "UI -- shot $screen: SCREEN:$screen.png")" ] &&
     [ -s "$feuser/AFL2/Screenshots/$screen.png" ] && mkdir -p "$fecopies" &&
     cp "$feuser/AFL2/Screenshots/$screen.png" "$fecopies/frontend_$screen.png"; then
    fepngs=$((fepngs + 1))
  fi
done
feshowncount=$(printf '%s' "$feshown" | tr ',' '\n' | grep -c .)
fekept=0
if [ -n "$(fetraced "UI -- expect 'Receive_SetAutomaticSettingsToggledOn' on options_form: 1, as expected")" ] &&
   [ -n "$feapplied" ] && grep -q "^[[:space:]]*Shadows = 1,$" "$feuser/AFL2/Settings/configuration.lua" 2>/dev/null; then
  fekept=1
fi
feunknown=0
if [ -n "$consoletrace" ]; then
  for count in $(sed -n 's/.*UI -- .*: \([0-9]*\) unknown movie calls (the first .*/\1/p' "$consoletrace" 2>/dev/null); do
    feunknown=$((feunknown + count))
  done
fi
# The painter's accept wrote the chapters to the profile, and the profile's settings file holds
# the new chapter once the program has ended.
fechapter="no chapter saved"
if [ -n "$(fetraced "FE -- Army painter: the chapters were saved to the profile")" ] &&
   grep -rqF '"Tour Host"' "$feuser/AFL2" 2>/dev/null; then
  fechapter="chapter saved to the profile"
fi
fescreentext="${feshowncount} screens shown (${feshown:-none}), ${fekept} option kept, ${fepngs} PNG screenshots, ${feunknown} unknown movie calls, ${fechapter}"
fefailed=$(fetraced "UI -- scripts/tour_frontend.lua")
# The tour's trace lines outlive its user folder, for the report of a failed run.
fetrace=$( [ -n "$consoletrace" ] && grep -E "UI -- |FE -- " "$consoletrace" 2>/dev/null)
# The network manager's life in run 5, as it traced it: what it was built with, and every
# object built and deleted in the order of docs/design/network.md.
netbuilt=$( [ -n "$consoletrace" ] && sed -n 's/.*NET -- NetworkManager: built (\(.*\))\(, offline\)*$/\1\2/p' "$consoletrace" 2>/dev/null | head -n 1)
netorder=$( [ -n "$consoletrace" ] && sed -n 's/.*NET -- NetworkManager: \(built\|deleted\) \([a-z ]*\)$/\1 \2/p' "$consoletrace" 2>/dev/null | tr '\n' ',')
netexpected="built datastore,built job driver,built cache driver,built service driver,built service set,built account,built news,built chat,built relationship,built leaderboard,built achievement,built advertisement,built message,built stats,built account management,built invitation,built download,built session manager,built match,built automatch,built party,built quick match,built voice,deleted voice,deleted quick match,deleted party,deleted automatch,deleted match,deleted session manager,deleted download,deleted invitation,deleted account management,deleted stats,deleted message,deleted advertisement,deleted achievement,deleted leaderboard,deleted relationship,deleted chat,deleted news,deleted account,deleted service driver,deleted cache driver,deleted job driver,deleted datastore,deleted service set,"
if [ -n "$netbuilt" ] && [ "$netorder" = "$netexpected" ] && [ -n "$(fetraced "NET -- NetworkManager: torn down")" ]; then
  netline="manager built and torn down in order (${netbuilt%, offline})${netbuilt#"${netbuilt%, offline}"}"
else
  netline="manager life NOT as ordered (built: ${netbuilt:-not traced})"
fi
rm -rf "$feuser"
echo "afl2: run 5b: the game history's saved replays toured by a UI script (scripts/tour_history.lua), run 1's replay played from the list..."
# In a user folder of its own (with the display settings above) whose Playback folder holds only
# run 1's replay as "match.rec" (its bare copy: run 4 records over the default folder's). The
# tour's play button starts the playback, whose end ends the program a second after its last
# frame (the exit script with "matchend" "menu"); the frame limit only stops a tour that hangs
# (its unrun steps then fail the run).
historyuser=$(mktemp -d)
mkdir -p "$historyuser/AFL2/Settings" "$historyuser/AFL2/Playback" &&
  cp "$settings" "$historyuser/AFL2/Settings/" 2>/dev/null
code5b=1
if [ "$barecopied" = yes ] && cp "$barereplay" "$historyuser/AFL2/Playback/match.rec"; then
  XDG_DATA_HOME="$historyuser" "$program" -dev -uiscript scripts/tour_history.lua \
    -exec scripts/end_match.lua -matchend menu -simrate "$simrate" -frontendframes 6000 \
    >"$historyrun" 2>&1
  code5b=$?
fi
# What the panel traced: the rows it listed, the row the tour selected (its file and map) and
# the replay it played; and the script's last line ("N steps run" once it came to its end).
historytrace=$(sed -n 's/^afl2: trace log //p' "$historyrun" | head -n 1)
historylines=$( [ -n "$historytrace" ] && grep -E "UI -- |FE -- " "$historytrace" 2>/dev/null)
historylisted=$(printf '%s\n' "$historylines" | sed -n 's/.*FE -- Saved replays listed: \([0-9]*\)$/\1/p' | head -n 1)
historyselected=$(printf '%s\n' "$historylines" | sed -n 's/.*FE -- Saved replay 0 selected: \(.*\) (map [^)]*)$/\1/p' | head -n 1)
historymap=$(printf '%s\n' "$historylines" | sed -n 's/.*FE -- Saved replay 0 selected: .* (map \([^)]*\))$/\1/p' | head -n 1)
historyplayed=$(printf '%s\n' "$historylines" | grep -F "FE -- Saved replay playback:match.rec played from the list")
historyran=$(printf '%s\n' "$historylines" | grep -F "UI -- script scripts/tour_history.lua: " | tail -n 1)
historyscriptfailed=$(printf '%s\n' "$historylines" | grep -F "UI -- scripts/tour_history.lua:" | head -n 1)
# "afl2: playback: N frames simulated, C commands, V frames verified, E checksum errors"
historyplayback=$(sed -n 's/^afl2: playback: .*/&/p' "$historyrun" | head -n 1)
historyframes=$(echo "$historyplayback" | sed -n 's/.* \([0-9][0-9]*\) frames simulated.*/\1/p')
historyverified=$(echo "$historyplayback" | sed -n 's/.* \([0-9][0-9]*\) frames verified.*/\1/p')
historyerrors=$(echo "$historyplayback" | sed -n 's/.* \([0-9][0-9]*\) checksum errors.*/\1/p')
# The summary's "history:" line: what the run showed, or what failed.
historyfailed=""
historynote() { historyfailed="${historyfailed}${historyfailed:+; }$1"; }
[ "$barecopied" = yes ] || historynote "no copy of run 1's replay"
[ "$code5b" -eq 0 ] || historynote "the run exited $code5b"
case "$historyran" in
  *" steps run") ;;
  *) historynote "the UI script did not come to its end${historyscriptfailed:+ (${historyscriptfailed#*UI -- })}" ;;
esac
[ "$historylisted" = 1 ] || historynote "${historylisted:-no} saved replays listed, 1 wanted"
[ "$historyselected" = "playback:match.rec" ] ||
  historynote "the first row is not run 1's replay (${historyselected:-none selected})"
[ -n "$historyplayed" ] || historynote "the play button started no playback"
[ -n "$historyframes" ] && [ "$historyframes" = "${recorded:-none}" ] ||
  historynote "${historyframes:-no} frames played back of the ${recorded:-?} recorded"
[ "${historyverified:-0}" -gt 0 ] || historynote "the playback verified no frame"
[ "${historyerrors:-1}" = 0 ] || historynote "${historyerrors:-an unknown number of} checksum errors"
if [ -z "$historyfailed" ]; then
  historyline="1 saved replay listed (${historymap}), played from the panel: ${historyframes} frames, ${historyerrors} checksum errors"
else
  historyline="FAILED: $historyfailed"
fi
rm -rf "$historyuser"
echo "afl2: run 6: recording a skirmish between two computer players (scripts/skirmish_record.lua)..."
XDG_DATA_HOME="$skirmishuser" "$program" -Init scripts/skirmish_record.lua \
  -exec scripts/skirmish_end.lua -simrate "$skirmishrate" >"$skirmish" 2>&1
code6=$?
skirmishfile=$(sed -n 's/^afl2: replay saved: //p' "$skirmish" | head -n 1 | sed 's/ ([0-9]* bytes)$//')
skirmishframes=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$skirmish" | head -n 1)
skirmishcopied=no
if [ -n "$skirmishfile" ] && cp "$skirmishfile" "$skirmishreplay"; then
  skirmishcopied=yes
  "$checksums" --commands "$skirmishreplay" >"$skirmishcommands" 2>/dev/null || skirmishcopied=no
fi
echo "afl2: run 7: playing the skirmish back (scripts/skirmish_playback.lua)..."
XDG_DATA_HOME="$skirmishuser" "$program" -Init scripts/skirmish_playback.lua \
  -exec scripts/end_match.lua -quitframe "${skirmishframes:-1}" -matchseconds 600 -simrate "$skirmishrate" >"$skirmishplay" 2>&1
code7=$?
echo "afl2: run 8: recording the skirmish again with the same seed..."
XDG_DATA_HOME="$skirmishuser" "$program" -Init scripts/skirmish_record.lua \
  -exec scripts/skirmish_end.lua -simrate "$skirmishrate" >"$skirmishagain" 2>&1
code8=$?
againfile=$(sed -n 's/^afl2: replay saved: //p' "$skirmishagain" | head -n 1 | sed 's/ ([0-9]* bytes)$//')
sameskirmish="no second recording"
sameskirmishcode=1
if [ "$skirmishcopied" = yes ] && [ -n "$againfile" ] &&
   "$checksums" --commands "$againfile" >"$skirmishagaincommands" 2>/dev/null; then
  if cmp -s "$skirmishcommands" "$skirmishagaincommands"; then
    sameskirmish="equal command stream"
    sameskirmishcode=0
  else
    differs=$(diff "$skirmishcommands" "$skirmishagaincommands" | sed -n 's/^[<>] \([0-9]*\) .*/\1/p' | head -n 1)
    sameskirmish="command stream differs at frame ${differs:-?}"
  fi
fi
echo "afl2: run 9: the sample campaign's first mission (scripts/campaign_mission.lua)..."
XDG_DATA_HOME="$campaignuser" "$program" -Init scripts/campaign_mission.lua \
  -exec scripts/end_match.lua -matchseconds 120 -simrate "$skirmishrate" >"$campaign" 2>&1
code9=$?
echo "afl2: run 9b: the campaign toured by a UI script (scripts/tour_campaign.lua) through the War Room..."
# In a user folder of its own (with the display settings above) whose saved campaigns hold run
# 9's (its mission won, its reward not chosen yet). The tour begins a new campaign (the
# prologue) in the War Room: the star map, mission 1's briefing, the squad deployment and the
# launch; the mission plays headless to its script's win and the prologue's end leads to the
# campaign selection; back in the save selection run 9's campaign opens the War Room with its
# reward dialog, a reward is chosen, the squad window equips an item and the exit menu leaves
# for the main menu (the campaign saved), whose quit question ends the program. Its pictures
# are copied to <build>/screenshots/campaign_*.png; the frame limit only stops a tour that
# hangs (its unrun steps then fail the run).
tourcampaign=$(mktemp)
touruser=$(mktemp -d)
mkdir -p "$touruser/AFL2/Settings" "$touruser/AFL2/Saved Games/Campaign" &&
  cp "$settings" "$touruser/AFL2/Settings/" 2>/dev/null
code9b=1
if cp "$campaignuser/AFL2/Saved Games/Campaign/campaign_smoketest_0.sav" \
     "$touruser/AFL2/Saved Games/Campaign/" 2>/dev/null; then
  XDG_DATA_HOME="$touruser" "$program" -dev -uiscript scripts/tour_campaign.lua -render gl \
    -exec scripts/end_match.lua -matchend menu -simrate "$skirmishrate" -frontendframes 20000 \
    >"$tourcampaign" 2>&1
  code9b=$?
fi
# What the tour traced: the new campaign's War Room, the mission deployed to and won, the reward
# chosen, the items equipped, the pictures taken, the campaign saved; and the script's last line.
tourtrace=$(sed -n 's/^afl2: trace log //p' "$tourcampaign" | head -n 1)
tourlines=$( [ -n "$tourtrace" ] && grep -E "UI -- |FE -- |GAME -- Game over" "$tourtrace" 2>/dev/null)
tourcampaigntrace="$(dirname "${tourtrace:-/nonexistent/x}")/Campaign-trace.txt"
tourwarroom=$(printf '%s\n' "$tourlines" | grep -c "FE -- War Room entry: the War Room opens")
tourmission=$(sed -n 's/^CAMPAIGNSTATE: User is deploying to mission "\([^"]*\)".*/\1/p' \
  "$tourcampaigntrace" 2>/dev/null | head -n 1)
tourwon=$(printf '%s\n' "$tourlines" | grep -c "GAME -- Game over: the local player won")
tourreward=$(printf '%s\n' "$tourlines" | sed -n 's/.*FE -- War Room reward \([0-9]*\) of mission .* chosen$/\1/p' | head -n 1)
tourequipped=$(printf '%s\n' "$tourlines" | grep -c "FE -- War Room item .* equipped on squad")
tourshots=$(printf '%s\n' "$tourlines" | sed -n 's/.*UI -- shot \([a-z_]*\): SCREEN:.*/\1/p')
tourpngs=0
for picture in $tourshots; do
  if [ -s "$touruser/AFL2/Screenshots/$picture.png" ] && mkdir -p "$fecopies" &&
     cp "$touruser/AFL2/Screenshots/$picture.png" "$fecopies/campaign_$picture.png"; then
    tourpngs=$((tourpngs + 1))
  fi
done
# Saved on the way out: run 9's campaign file now holds the chosen reward and the equipment.
toursaved=0
toursave="$touruser/AFL2/Saved Games/Campaign/campaign_smoketest_0.sav"
[ -s "$toursave" ] && grep -q "^CampaignManager - SaveCampaignState" "$tourcampaigntrace" 2>/dev/null &&
  ! cmp -s "$toursave" "$campaignuser/AFL2/Saved Games/Campaign/campaign_smoketest_0.sav" &&
  toursaved=1
tourran=$(printf '%s\n' "$tourlines" | grep -F "UI -- script scripts/tour_campaign.lua: " | tail -n 1)
tourscriptfailed=$(printf '%s\n' "$tourlines" | grep -F "UI -- scripts/tour_campaign.lua:" | head -n 1)
# The summary's "war room:" line: what the tour showed, or what failed.
tourfailed=""
tournote() { tourfailed="${tourfailed}${tourfailed:+; }$1"; }
[ "$code9b" -eq 0 ] || tournote "the run exited $code9b"
case "$tourran" in
  *" steps run") ;;
  *) tournote "the UI script did not come to its end${tourscriptfailed:+ (${tourscriptfailed#*UI -- })}" ;;
esac
[ "${tourwarroom:-0}" -ge 2 ] || tournote "the War Room opened ${tourwarroom:-0} times, 2 wanted"
[ -n "$tourmission" ] || tournote "no mission deployed to"
[ "${tourwon:-0}" -ge 1 ] || tournote "the mission was not won"
[ -n "$tourreward" ] || tournote "no reward chosen"
[ "${tourequipped:-0}" -ge 1 ] || tournote "no item equipped"
[ "$tourpngs" -ge 6 ] || tournote "$tourpngs PNG screenshots, 6 wanted"
[ "$toursaved" -eq 1 ] || tournote "the campaign was not saved with its reward and equipment"
if [ -z "$tourfailed" ]; then
  tourline="new campaign, mission ${tourmission} launched and won, reward ${tourreward} chosen, ${tourequipped} item$( [ "$tourequipped" -eq 1 ] || echo s) equipped, ${tourpngs} PNG screenshots, campaign saved"
else
  tourline="FAILED: $tourfailed"
fi
rm -rf "$touruser"
echo "afl2: run 10: a survival match on Bastion Ring (scripts/survival_record.lua)..."
XDG_DATA_HOME="$survivaluser" "$program" -dev -Init scripts/survival_record.lua \
  -exec scripts/survival_end.lua -saveframe 300 -matchseconds 600 -simrate "$skirmishrate" \
  >"$survival" 2>&1
code10=$?
survivalframes=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$survival" | head -n 1)
survivalsave=$(find "$survivaluser" -name Bastion.sav 2>/dev/null | head -n 1)
survivalsavebytes=none
[ -n "$survivalsave" ] && survivalsavebytes=$(wc -c <"$survivalsave" | tr -d ' ')
mkdir -p "$survivalfresh/AFL2/Playback" "$survivalresumeuser/AFL2/Playback" \
  "$survivalresumeuser/AFL2/Saved Games"
cp "$survivaluser/AFL2/Playback/survival.rec" "$survivalfresh/AFL2/Playback/" 2>/dev/null
cp "$survivaluser/AFL2/Playback/survival.rec" "$survivalresumeuser/AFL2/Playback/" 2>/dev/null
cp "$survivaluser/AFL2/Saved Games/survival_f300.sv" "$survivalresumeuser/AFL2/Saved Games/" \
  2>/dev/null
echo "afl2: run 11: playing the survival match back in a fresh user folder (scripts/survival_playback.lua)..."
XDG_DATA_HOME="$survivalfresh" "$program" -Init scripts/survival_playback.lua \
  -exec scripts/end_match.lua -quitframe "${survivalframes:-1}" -matchseconds 600 \
  -simrate "$skirmishrate" >"$survivalplay" 2>&1
code11=$?
echo "afl2: run 12: resuming the survival match from its frame-300 save (scripts/survival_resume.lua)..."
XDG_DATA_HOME="$survivalresumeuser" "$program" -Init scripts/survival_resume.lua \
  -exec scripts/end_match.lua -quitframe "${survivalframes:-1}" -matchseconds 600 \
  -simrate "$skirmishrate" >"$survivalresume" 2>&1
code12=$?
echo "afl2: run 13: a second survival match in the first one's user folder..."
XDG_DATA_HOME="$survivaluser" "$program" -dev -Init scripts/survival_record.lua -replay survival_again \
  -exec scripts/survival_end.lua -matchseconds 600 -simrate "$skirmishrate" >"$survivalagain" 2>&1
code13=$?
echo "afl2: run 14: the UI test card driven by a UI script (scripts/ui_testcard.lua)..."
# "-render gl": the card is drawn and its picture taken when an EGL device can be made, else
# the null device draws nothing and the script's shot says so.
XDG_DATA_HOME="$uiuser" "$program" -dev -frontendframes 40 -uiscript scripts/ui_testcard.lua \
  -render gl >"$uirun" 2>&1
code14=$?
echo "afl2: run 15: a match whose local human's interface sends a cheat at frame 30 (scripts/match_ui.lua, scripts/ui_cheat.lua)..."
# The in-game UI exists in a presented match; with "dev" its cheat functions are in the global
# Lua state, where the exec script calls cheat_resources(99.9). The settings give vertical sync.
mkdir -p "$uicmduser/AFL2/Settings" && cp "$settings" "$uicmduser/AFL2/Settings/" 2>/dev/null
XDG_DATA_HOME="$uicmduser" "$program" -dev -Init scripts/match_ui.lua -exec scripts/ui_cheat.lua \
  -matchseconds 8 -simrate "$simrate" -presentation scripts/match_presentation.lua >"$uicmd" 2>&1
code15=$?
# The recording's trace, read before the playback writes its own in the same user folder.
uicmdtrace=$(sed -n 's/^afl2: trace log //p' "$uicmd" | head -n 1)
uicheatframe=""
[ -n "$uicmdtrace" ] && uicheatframe=$(sed -n 's/.*LUA -- afl2: ui cheat: cheat_resources(99.9) at frame \([0-9][0-9]*\)$/\1/p' "$uicmdtrace" 2>/dev/null | head -n 1)
uicheatsent=""
[ -n "$uicmdtrace" ] && uicheatsent=$(sed -n 's/.*UI -- cheat: \(PCMD_CheatResources [0-9][0-9]*\) sent through the command path$/\1/p' "$uicmdtrace" 2>/dev/null | head -n 1)
uicheatran=no
[ -n "$uicmdtrace" ] && grep -q "MOD -- (CHEAT) player [0-9]* added 99.00" "$uicmdtrace" 2>/dev/null && uicheatran=yes
uicmdframes=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$uicmd" | head -n 1)
# The debug library's picture of the map's impassability, which the exec script asked for in
# its cheat frame: written to the log folder beside the trace, copied to <build>/screenshots;
# its size from the PNG header.
dbggridcopy="$(dirname "$program")/../screenshots/debug_grid.png"
dbggridfile=""
[ -n "$uicmdtrace" ] && dbggridfile="$(dirname "$uicmdtrace")/debug_grid.png"
dbggridline="ash_fields impass map, no picture"
if [ -n "$dbggridfile" ] && [ -s "$dbggridfile" ] && mkdir -p "$(dirname "$dbggridcopy")" &&
   cp "$dbggridfile" "$dbggridcopy"; then
  dbggridsize=$(od -An -tu1 -j16 -N8 "$dbggridfile" |
    awk '{ printf "%d x %d", (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8 }')
  dbggridline="ash_fields impass map, picture debug_grid.png (${dbggridsize})"
fi
echo "afl2: run 15b: playing the UI match's replay back (scripts/match_ui_playback.lua)..."
XDG_DATA_HOME="$uicmduser" "$program" -Init scripts/match_ui_playback.lua -exec scripts/end_match.lua \
  -quitframe "${uicmdframes:-1}" -matchseconds 60 -simrate "$simrate" >"$uicmdplay" 2>&1
code15b=$?
# The UI script's world steps aim through the match's camera, and the orders leave at the
# simulation frame the script's step came at. Each frame counts a 60th of a second of game time
# (the switch "fixedframerate" of end_match.lua), and the steps run on the main thread (the
# presentation skips its camera's work in a frame that ends while a step job runs): the steps
# fall on the same frames and the camera moves alike in both recordings, so their clicks land
# on the same bits; at 20 steps a second the script sees every simulation frame.
uiordersrate=${UI_ORDERS_RATE:-20}
uiordersquit=70
echo "afl2: run 16: a match whose local human gives orders through the world view, played by a UI script (scripts/match_ui.lua, scripts/ui_orders.lua)..."
mkdir -p "$uiordersuser/AFL2/Settings" "$uiordersagainuser/AFL2/Settings" &&
  cp "$settings" "$uiordersuser/AFL2/Settings/" 2>/dev/null &&
  cp "$settings" "$uiordersagainuser/AFL2/Settings/" 2>/dev/null
XDG_DATA_HOME="$uiordersuser" "$program" -dev -no_sim_multithreading -Init scripts/match_ui.lua -uiscript scripts/ui_orders.lua \
  -exec scripts/end_match.lua -quitframe "$uiordersquit" -matchseconds 60 -simrate "$uiordersrate" \
  -fixedframerate 60 -presentation scripts/match_presentation.lua >"$uiorders" 2>&1
code16=$?
# The recording's "UI -- " trace lines, read before the playback writes its own trace in the
# same user folder.
uiorderstrace=$(sed -n 's/^afl2: trace log //p' "$uiorders" | head -n 1)
uiorderslines=""
[ -n "$uiorderstrace" ] && uiorderslines=$(grep -F "UI -- " "$uiorderstrace" 2>/dev/null)
uiordersframes=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$uiorders" | head -n 1)
uiordersreplay=$(sed -n 's/^afl2: replay saved: //p' "$uiorders" | head -n 1 | sed 's/ ([0-9]* bytes)$//')
echo "afl2: run 16b: the same UI-driven match recorded again in a second user folder..."
XDG_DATA_HOME="$uiordersagainuser" "$program" -dev -no_sim_multithreading -Init scripts/match_ui.lua -uiscript scripts/ui_orders.lua \
  -exec scripts/end_match.lua -quitframe "$uiordersquit" -matchseconds 60 -simrate "$uiordersrate" \
  -fixedframerate 60 -presentation scripts/match_presentation.lua >"$uiordersagain" 2>&1
code16b=$?
uiordersagainreplay=$(sed -n 's/^afl2: replay saved: //p' "$uiordersagain" | head -n 1 | sed 's/ ([0-9]* bytes)$//')
echo "afl2: run 16c: playing the UI-driven match's replay back (scripts/match_ui_playback.lua)..."
XDG_DATA_HOME="$uiordersuser" "$program" -Init scripts/match_ui_playback.lua -exec scripts/end_match.lua \
  -quitframe "${uiordersframes:-1}" -matchseconds 60 -simrate "$uiordersrate" >"$uiordersplay" 2>&1
code16c=$?
# The HUD run: the UI-driven match again, drawn ("-render gl": the GL adapter when an EGL device
# can be made, else the null device draws nothing and the script's shot says so), with the HUD
# layers shown once the intro cinematic has ended (the switch "showuiframe" of end_match.lua),
# and 300 of every resource for the local player at frame 140 (the switches "cheatframe" and
# "cheatresources": the match allows cheats) to pay for the drill yard laid out through the
# card. It plays to the scenario's end of the match at frame 211 (the pause menu it opens near
# the end holds the steps a while), and the victory window stays in view 60 frames after it
# (the switch "gameoverframes"), however long the drawing takes: its quit frame and seconds of
# play only guard against a run that hangs.
hudquit=260
echo "afl2: run 17: the UI-driven match played through the HUD's command card (scripts/match_ui.lua, scripts/tour_hud.lua)..."
mkdir -p "$huduser/AFL2/Settings" && cp "$settings" "$huduser/AFL2/Settings/" 2>/dev/null
XDG_DATA_HOME="$huduser" "$program" -dev -no_sim_multithreading -Init scripts/match_ui.lua -uiscript scripts/tour_hud.lua \
  -exec scripts/end_match.lua -quitframe "$hudquit" -gameoverframes 60 -showuiframe 42 -cheatframe 140 -cheatresources 300 -matchseconds 300 -simrate "$uiordersrate" \
  -fixedframerate 60 -presentation scripts/match_presentation.lua -render gl -show_damage_kickers \
  >"$hudrun" 2>&1
code17=$?
# The recording's "UI -- " trace lines, read before the playback writes its own trace in the
# same user folder.
hudtrace=$(sed -n 's/^afl2: trace log //p' "$hudrun" | head -n 1)
hudlines=""
[ -n "$hudtrace" ] && hudlines=$(grep -F "UI -- " "$hudtrace" 2>/dev/null)
# The audio library's "Menu" master levels the run set, in order.
hudvolumes=""
[ -n "$hudtrace" ] && hudvolumes=$(sed -n 's/.*SOUND -- Menu Master level \([0-9.]*\)$/\1/p' "$hudtrace" 2>/dev/null | tr '\n' ' ')
hudframes=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$hudrun" | head -n 1)
echo "afl2: run 17b: playing the HUD run's replay back (scripts/match_ui_playback.lua)..."
XDG_DATA_HOME="$huduser" "$program" -Init scripts/match_ui_playback.lua -exec scripts/end_match.lua \
  -quitframe "${hudframes:-1}" -matchseconds 60 -simrate "$uiordersrate" >"$hudplay" 2>&1
code17b=$?
# The same replay drawn with its replay controls on screen, from normal speed (10 steps a
# second) stepped to twice that by the UI script's press of the fast-forward button.
echo "afl2: run 17c: the HUD run's replay with its replay controls (scripts/match_ui_playback.lua, scripts/tour_playback.lua)..."
XDG_DATA_HOME="$huduser" "$program" -dev -no_sim_multithreading -Init scripts/match_ui_playback.lua \
  -uiscript scripts/tour_playback.lua -exec scripts/end_match.lua -quitframe "${hudframes:-1}" \
  -showuiframe 1 -matchseconds 60 -simrate 10 -presentation scripts/match_presentation.lua \
  -render gl >"$pbplay" 2>&1
code17c=$?
# The scripted HUD run: the same set-up with the map's second scenario script, drawn with its
# HUD shown from frame 42 and pictured by its UI script after each of the scenario's steps (the
# HUD's at frames 56 to 124, before the rain's picture from frame 130; the talking head at 128,
# the fade at 157), to frame 190: the animatic at frame 170 holds the steps while it plays.
scriptedquit=190
echo "afl2: run 18: the scenario script that drives the HUD (scripts/match_ui_script.lua, scripts/ui_script_tour.lua)..."
mkdir -p "$scripteduser/AFL2/Settings" && cp "$settings" "$scripteduser/AFL2/Settings/" 2>/dev/null
XDG_DATA_HOME="$scripteduser" "$program" -dev -no_sim_multithreading -Init scripts/match_ui_script.lua \
  -uiscript scripts/ui_script_tour.lua -exec scripts/end_match.lua -quitframe "$scriptedquit" -showuiframe 42 \
  -matchseconds 300 -simrate "$uiordersrate" -fixedframerate 60 -presentation scripts/match_presentation.lua \
  -render gl >"$scriptedrun" 2>&1
code18=$?
scriptedtrace=$(sed -n 's/^afl2: trace log //p' "$scriptedrun" | head -n 1)
scriptedlines=""
[ -n "$scriptedtrace" ] && scriptedlines=$(grep -F -e "UI -- " -e "ASH UI -- " "$scriptedtrace" 2>/dev/null)
scriptedframes=$(sed -n 's/^afl2: match: \([0-9][0-9]*\) frames simulated.*/\1/p' "$scriptedrun" | head -n 1)
echo "afl2: run 18b: playing the scripted HUD run's replay back (scripts/match_ui_script_playback.lua)..."
XDG_DATA_HOME="$scripteduser" "$program" -Init scripts/match_ui_script_playback.lua -exec scripts/end_match.lua \
  -quitframe "${scriptedframes:-1}" -matchseconds 60 -simrate "$uiordersrate" >"$scriptedplay" 2>&1
code18b=$?
echo "afl2: run 19: the online leg, two instances logged in to the online service as alice and bob (scripts/run-online.sh)..."
# Its first line says what happened; a failed leg prints what its runs printed after it.
"$scripts/run-online.sh" "$program" >"$onlinerun" 2>&1
code19=$?
onlineline=$(sed -n 's/^online: //p' "$onlinerun" | head -n 1)
echo "afl2: run 20: the lobby leg, two instances and a computer player from the game list into a match and back by clicks (scripts/run-lobby.sh)..."
lobbyrun=$(mktemp)
"$scripts/run-lobby.sh" "$program" >"$lobbyrun" 2>&1
code20=$?
lobbyline=$(sed -n 's/^lobby: //p' "$lobbyrun" | head -n 1)
skirmishgoldencode=1
skirmishgoldenline="no replay to compare"
if [ "$skirmishcopied" = yes ]; then
  skirmishgoldenline=$("$scripts/golden-stream.sh" compare "$checksums" "$skirmishreplay" "$skirmishgolden")
  skirmishgoldencode=$?
  skirmishgoldenline=${skirmishgoldenline#golden stream: }
fi
presentedreplay=$(sed -n 's/^afl2: replay saved: //p' "$presented" | head -n 1 | sed 's/ ([0-9]* bytes)$//')
screenfiles=$(ls "$screens"/presentation_f*.tga 2>/dev/null | wc -l | tr -d ' ')
rm -f "$screens"/presentation_f*.tga
streamcode=1
streamline="no stream to compare"
if [ "$bareread" = yes ] && [ -n "$presentedreplay" ] &&
   "$checksums" "$presentedreplay" >"$presentedstream" 2>/dev/null; then
  # Each run stops on its own clock: the streams must agree over the frames both simulated.
  barelines=$(wc -l <"$barestream" | tr -d ' ')
  presentedlines=$(wc -l <"$presentedstream" | tr -d ' ')
  common=$barelines
  [ "$presentedlines" -lt "$common" ] && common=$presentedlines
  head -n "$common" "$barestream" >"$barestream.common"
  first=$(head -n "$common" "$presentedstream" | diff "$barestream.common" - |
    sed -n 's/^[<>] \([0-9]*\) .*/\1/p' | head -n 1)
  rm -f "$barestream.common"
  if [ "$common" -gt 0 ] && [ -z "$first" ]; then
    streamcode=0
    if [ "$barelines" -eq "$presentedlines" ]; then
      streamline="equal to the bare run's (${barelines} frames)"
    else
      streamline="equal to the bare run's over the first ${common} frames (bare ${barelines}, presented ${presentedlines})"
    fi
  else
    streamline="differs from the bare run's at frame ${first:-?}"
  fi
fi

# "afl2: match: N frames simulated, C commands, E checksum errors"
# "afl2: playback: N frames simulated, C commands, V frames verified, E checksum errors"
field() { sed -n "s/^afl2: $1: .*/&/p" "$2" | head -n 1; }
number() { echo "$1" | sed -n "s/.* \([0-9][0-9]*\) $2.*/\1/p"; }
match=$(field match "$record")
replay=$(sed -n 's/^afl2: replay saved: //p' "$record" | head -n 1)
blueprints=$(sed -n 's/^afl2: blueprints: //p' "$record" | head -n 1)
contenterrors=$(sed -n 's/^afl2: content errors: //p' "$record" | head -n 1)
catalog=$(sed -n 's/^afl2: content catalog: //p' "$record" | head -n 1)
world=$(sed -n 's/^afl2: world: //p' "$record" | head -n 1)
gameworld=$(sed -n 's/^afl2: game world: //p' "$record" | head -n 1)
gameover=$(sed -n 's/^afl2: game over: //p' "$record" | head -n 1)
matchend=$(sed -n 's/^afl2: match end: //p' "$record" | head -n 1)
statsreport=$(sed -n 's/^afl2: stats report: //p' "$record" | head -n 1)
# "afl2: match statistics: ...": each run's statistics where it stopped; the playback and the
# resumed run stop on the recording's last frame, so all three must be equal.
statistics() { sed -n 's/^afl2: match statistics: //p' "$1" | head -n 1; }
recordstats=$(statistics "$record")
statsequal="equal in playback and the resumed run"
statscode=0
if [ -z "$recordstats" ]; then
  statsequal="the recording printed no statistics"
  statscode=1
elif [ "$(statistics "$playback")" != "$recordstats" ]; then
  statsequal="the playback's differ"
  statscode=1
elif [ "$resumed" = yes ] && [ "$(statistics "$resume")" != "$recordstats" ]; then
  statsequal="the resumed run's differ"
  statscode=1
elif [ "$resumed" != yes ]; then
  statsequal="equal in playback (no resumed run)"
fi
replaygameover=$(sed -n 's/^afl2: game over: //p' "$playback" | head -n 1)
played=$(field playback "$playback")
frames=$(number "$match" "frames simulated")
commands=$(number "$match" "commands")
verified=$(number "$played" "frames verified")
replayed=$(number "$played" "frames simulated")
errors=$(number "$played" "checksum errors")
pplayed=$(field playback "$presentedplay")
pverified=$(number "$pplayed" "frames verified")
perrors=$(number "$pplayed" "checksum errors")
# "afl2: playback: resumed from a saved game at frame F"
resumedplay=$(field playback "$resume")
resumedat=$(sed -n 's/^afl2: playback: resumed from a saved game at frame //p' "$resume" | head -n 1)
resumeframes=$(number "$resumedplay" "frames simulated")
resumeverified=$(number "$resumedplay" "frames verified")
resumeerrors=$(number "$resumedplay" "checksum errors")

goldencode=1
goldenline="no replay to compare"
if [ "$barecopied" = yes ]; then
  goldenline=$("$scripts/golden-stream.sh" compare "$checksums" "$barereplay" "$golden")
  goldencode=$?
  goldenline=${goldenline#golden stream: }
fi

# The first line says who won, how and when, from the recording's game over: "frame F (T s of
# game time): the team of player P (race R) won by ...". The sample map's scenario script
# (ash_fields.vesk) declares a winner only for the race to its east gate.
winframe=$(echo "$gameover" | sed -n 's/^frame \([0-9]*\) .*/\1/p')
winseconds=$(echo "$gameover" | sed -n 's/^frame [0-9]* (\([0-9.]*\) s of game time).*/\1/p')
winner=$(echo "$gameover" | sed -n 's/.* the team of player \([0-9]*\) .*/\1/p')
winrace=$(echo "$gameover" | sed -n 's/.* the team of player [0-9]* (race \([^)]*\)).*/\1/p' |
  awk '{ print toupper(substr($0, 1, 1)) substr($0, 2) }')
scenario=${world%%,*}
echo
if [ -n "$winner" ] && [ -n "$winseconds" ]; then
  how="won (${gameover#*: })"
  case "$scenario:$gameover" in
    "ash_fields:"*" won by a script "*) how="won the race to the east gate" ;;
  esac
  echo "${winrace:-A team} (player ${winner}) ${how} after ${winseconds} s of game time" \
    "(frame ${winframe})."
elif [ -n "$gameover" ]; then
  echo "The match ended at ${gameover}."
else
  echo "The match had no winner when the recording stopped, after ${frames:-no} frames."
fi

# One summary line: its label, padded, and its text.
line() { printf '  %-19s %s\n' "$1" "$2"; }
# The program's "afl2: <prefix>: <topic>: <text>" lines, one summary line each (a line without
# a topic of its own as it stands).
topics() {
  sed -n "s/^afl2: $1: //p" "$2" | while IFS= read -r topic; do
    case "$topic" in
      *": "*) line "${topic%%: *}:" "${topic#*: }" ;;
      *) echo "  $topic" ;;
    esac
  done
}
echo
echo "The recorded match (run 1)"
line "map:" "$(echo "${world:-none}" |
  sed 's/^\([^,]*\), \(.*\), \([0-9]* entities\)$/\1: \2 and \3 at the end/')"
line "blueprints:" "${blueprints:-none}"
line "content errors:" "${contenterrors:-none}"
line "content catalog:" "${catalog:-not verified}"
line "player commands:" "${commands:-none} executed from the command stream (the exec script's squad orders)"
line "replay file:" "${replay:-none}"
line "game over:" "${gameover:-none}"
line "match end:" "${matchend:-none}"
line "stats report:" "${statsreport:-none}; ${statsequal}"
echo
echo "The game world at the end of the recorded match"
topics "game world" "$record"
echo
echo "Checks"
samegameover="the same game over"
[ "$gameover" = "$replaygameover" ] || samegameover="game over: ${replaygameover:-none}"
line "playback (run 2):" "${replayed:-none} frames replayed, ${verified:-none} frames' checksums verified, ${errors:-none} checksum errors, ${samegameover}"
if [ "$resumed" = yes ]; then
  line "resumed (run 3):" "from the save asked for at frame 50 (taken at frame ${resumedat:-none}) to frame ${resumeframes:-none}, ${resumeverified:-none} frames' checksums compared, ${resumeerrors:-none} checksum errors"
else
  line "resumed (run 3):" "none (the match ends before frame 50)"
fi
# The scenario cinematic's triggers fire inside the steps: the recording's ticks against the
# playback's.
trigticks() { sed -n 's/^afl2: game world: cinematic triggers: [0-9]* fired at ticks \([0-9 ]*\),.*/\1/p' "$1" | head -n 1; }
trigremained() { sed -n 's/^afl2: game world: cinematic triggers: .*, \([0-9]* squads* remained\).*/\1/p' "$1" | head -n 1; }
rticks=$(trigticks "$record")
pticks=$(trigticks "$playback")
triggersame="equal"
[ "$rticks" = "$pticks" ] || triggersame="differ"
if [ -n "$rticks" ]; then
  line "cinematic triggers:" "at ticks ${rticks} in the recording (playback ${pticks:-none}: ${triggersame}), $(trigremained "$record") (playback: $(trigremained "$playback"))"
else
  line "cinematic triggers:" "none fired"
fi
line "golden stream:" "${goldenline}: the recording against tests/golden/ash_fields_match.txt"
line "presented (run 4):" "checksum stream ${streamline}, ${screenfiles} screenshot files"
ingameui=$(sed -n 's/^afl2: in-game UI: //p' "$presented" | head -n 1)
if [ "$streamcode" -eq 0 ]; then
  line "in-game UI:" "${ingameui:-not made}, presented stream equal to the bare run's"
else
  line "in-game UI:" "${ingameui:-not made}, presented stream ${streamline}"
fi
line "presented playback (4b):" "${pverified:-none} frames' checksums verified with the visual side, ${perrors:-none} checksum errors; $(sed -n 's/^afl2: presentation: visuals: //p' "$presentedplay" | head -n 1)"
line "console (run 5):" "${consolelines} standard-input lines run (print(6 * 7) printed 42: ${consoleanswer}), ${listed} key binding listed, ${refused} bad key name refused; front end started ${fethread}"
printf '  %-18s %s\n' "front end:" "${feskip}, ${feloading}, ${femenu}, ${fechain} (${fetransitions} transitions), ${fequit}, ${fepicturetext}, ${fescreentext}"
printf '  %-18s %s\n' "front end screens:" "${felicence}, ${fecredits}, ${feoptions}, ${fetooltip}, ${fescreenpicturetext}"
printf '  %-18s %s\n' "network:" "$netline"
printf '  %-18s %s\n' "history:" "$historyline"
printf '  %-18s %s\n' "war room:" "$tourline"
[ "$fepictures" -gt 0 ] && line "front-end pictures:" "$(realpath "$fecopies")/frontend_*.png"
line "exit codes:" "record ${code1}, playback ${code2}, resumed ${code3}, presented ${code4} (played ${code4b}), console ${code5}, history ${code5b}, campaign ${code9} (toured ${code9b})"
ratesaid=$(sed -n 's/^afl2: sim rate: //p' "$record" | head -n 1)
line "pacing:" "${ratesaid:-the real time} (the switch \"simrate\"), vertical sync ${vsync} (the setting \"vsync\" of ${settings})"
# "afl2: cpu time: C s (user U s, system S s) in W s of wall time, P % of a core"
cpu() {
  sed -n 's/^afl2: cpu time: \([0-9.]*\) s (.*) in \([0-9.]*\) s of wall time, \([0-9]*\) % .*/\1 s of \2 s (\3 %)/p' "$1" |
    head -n 1
}
cpuline="record $(cpu "$record"), playback $(cpu "$playback")"
[ "$resumed" = yes ] && cpuline="$cpuline, resumed $(cpu "$resume")"
line "processor time:" "$cpuline, presented $(cpu "$presented"), console $(cpu "$console") (processor against wall time)"
echo
echo "The presentation of run 4 (drawn over OpenGL when an EGL device can be made)"
topics presentation "$presented"
printf '  %s\n' "game load screen:  ${gameload:-not shown}"
# The drawn match changes no checksum: run 4's stream against the bare run's.
drawnsaid=$(sed -n 's/^afl2: presentation: drawn: //p' "$presented" | head -n 1)
case "$drawnsaid" in
  "" | skipped*) ;;
  *) line "drawn stream:" "$streamline" ;;
esac
echo
echo "The skirmish between computer players (runs 6 to 8)"
skirmishover=$(sed -n 's/^afl2: game over: //p' "$skirmish" | head -n 1)
skirmishend="no game over"
case "$skirmishover" in
  *": the game was ended") skirmishend="frame $(echo "$skirmishover" | sed -n 's/^frame \([0-9]*\) .*/\1/p'): time limit (no winner)" ;;
  *" won by a script (win condition \"annihilation\""*)
    skirmishend="frame $(echo "$skirmishover" | sed -n 's/^frame \([0-9]*\) .*/\1/p'): the team of player $(echo "$skirmishover" | sed -n 's/.* the team of player \([0-9]*\) .*/\1/p') won by annihilation" ;;
  ?*) skirmishend="$skirmishover" ;;
esac
skirmishplayed=$(field playback "$skirmishplay")
skirmishverified=$(number "$skirmishplayed" "frames verified")
skirmisherrors=$(number "$skirmishplayed" "checksum errors")
skirmishreplayed=$(number "$skirmishplayed" "frames simulated")
line "skirmish:" "ash_fields, ${skirmishend}"
line "computer players:" "$(sed -n 's/^afl2: computer players: //p' "$skirmish" | head -n 1)"
line "scenario control:" "$(sed -n 's/^afl2: scenario control: //p' "$skirmish" | head -n 1)"
line "skirmish replay:" "${skirmishverified:-no} frames verified, ${skirmisherrors:-no} checksum errors; same seed again: ${sameskirmish}"
line "skirmish golden:" "${skirmishgoldenline}: the recording against tests/golden/ash_fields_skirmish.txt"
line "skirmish exits:" "record ${code6}, playback ${code7}, again ${code8}; $(cpu "$skirmish" | sed 's/^/record /')"
echo
echo "The campaign mission (run 9)"
# "afl2: campaign: C mission M won (S s), ..." with the frame of the run's game over put in.
campaignsaid=$(sed -n 's/^afl2: campaign: //p' "$campaign" | head -n 1)
campaignover=$(sed -n 's/^afl2: game over: frame \([0-9]*\) .*/\1/p' "$campaign" | head -n 1)
campaignline=$(echo "$campaignsaid" |
  sed "s/ mission \([^ ]*\) \(won\|lost\) (/ mission \1 \2 at frame ${campaignover:-?} (/")
line "campaign:" "${campaignline:-no campaign settled}"
line "campaign time:" "$(cpu "$campaign" | sed 's/^/processor /')"

echo
echo "The survival match (runs 10 to 13)"
# "afl2: survival: waves A-B (events ...), score S" and the game over of the recording; the
# heroes are the wave script's ("SURVIVE -- player P: hero ...") in the run's trace log.
survivalsaid=$(sed -n 's/^afl2: survival: //p' "$survival" | head -n 1)
survivalover=$(sed -n 's/^afl2: game over: //p' "$survival" | head -n 1)
survivaltrace=$(sed -n 's/^afl2: trace log //p' "$survival" | head -n 1)
survivalheroes=0
[ -n "$survivaltrace" ] &&
  survivalheroes=$(grep -c 'SURVIVE -- player [0-9]*: hero ' "$survivaltrace" 2>/dev/null)
survivalwinner=$(echo "$survivalover" | sed -n 's/.* the team of player \([0-9]*\) .*/\1/p')
case "$survivalwinner" in
  1000 | 1001 | 1002) survivalend="the survivors won" ;;
  '') survivalend="no winner" ;;
  *) survivalend="the waves won" ;;
esac
survivalatframe=$(echo "$survivalover" | sed -n 's/^frame \([0-9]*\) .*/\1/p')
line "survival:" "survive01, ${survivalheroes} heroes, ${survivalsaid:-no survival events}, frame ${survivalatframe:-?}: ${survivalend}"
survivalplayed=$(field playback "$survivalplay")
survivalverified=$(number "$survivalplayed" "frames verified")
survivalerrors=$(number "$survivalplayed" "checksum errors")
survivalreplayed=$(number "$survivalplayed" "frames simulated")
line "survival replay:" "${survivalverified:-no} frames verified, ${survivalerrors:-no} checksum errors (fresh user folder)"
survivalresumed=$(field playback "$survivalresume")
survivalresumedat=$(sed -n 's/^afl2: playback: resumed from a saved game at frame //p' "$survivalresume" | head -n 1)
survivalresumeverified=$(number "$survivalresumed" "frames verified")
survivalresumeerrors=$(number "$survivalresumed" "checksum errors")
survivalresumeframes=$(number "$survivalresumed" "frames simulated")
line "survival resumed:" "from the frame-300 save (taken at frame ${survivalresumedat:-none}) to frame ${survivalresumeframes:-none}, ${survivalresumeverified:-no} frames' checksums compared, ${survivalresumeerrors:-no} checksum errors"
# The second run's "afl2: survival progress at the start: load source S, best wave W, best
# score N" is the progress it found.
survivalfound=$(sed -n 's/^afl2: survival progress at the start: //p' "$survivalagain" | head -n 1)
survivalsource=$(echo "$survivalfound" | sed -n 's/^load source \([-0-9]*\), .*/\1/p')
line "survival save:" "Bastion.sav written (${survivalsavebytes} bytes); next run loaded it (source ${survivalsource:-none}): ${survivalfound#*, }"
# The results of the recorded survival match, from its trace log (the statistics service's).
survivalstats=no
survivalboards=no
if [ -n "$survivaltrace" ]; then
  grep -q 'StatLogging::ReportBastionStats - set stat\[' "$survivaltrace" 2>/dev/null && survivalstats=yes
  grep -q 'ReportBastionHighestScore - leaderboard\[Bastion_00_Highest_Score\]' "$survivaltrace" 2>/dev/null &&
    grep -q 'ReportBastionHighestWave - leaderboard\[Bastion_00_Highest_Wave\]' "$survivaltrace" 2>/dev/null &&
    survivalboards=yes
fi
survivalresults="hero statistics not written"
[ "$survivalstats" = yes ] && survivalresults="hero statistics written"
if [ "$survivalboards" = yes ]; then
  survivalresults="$survivalresults; leaderboards Survive01 wave and score updated"
else
  survivalresults="$survivalresults; leaderboards not updated"
fi
line "survival results:" "$survivalresults"
line "survival exits:" "record ${code10}, playback ${code11}, resumed ${code12}, again ${code13}; $(cpu "$survival" | sed 's/^/record /')"

echo
echo "The UI test card (run 14)"
# The script's trace lines: the card's clip count, the press that reached its button, the
# journal's count of the text sent twice, and the shot.
uitrace=$(sed -n 's/^afl2: trace log //p' "$uirun" | head -n 1)
uitraced() { [ -n "$uitrace" ] && grep -F -- "$1" "$uitrace" 2>/dev/null | head -n 1; }
uiclips=""
[ -n "$uitrace" ] && uiclips=$(sed -n 's/.*UI -- test card: \([0-9][0-9]*\) clips$/\1/p' "$uitrace" |
  head -n 1)
uiclick="click did not reach /button_ok"
[ -n "$(uitraced "UI -- test card: click reached /button_ok")" ] &&
  uiclick="click reached /button_ok"
uitexts="the equal texts were not counted once"
[ -n "$(uitraced "UI -- expect 'Receive_SetText' on test_card with /title, Ready: 1, as expected")" ] &&
  uitexts="2 equal texts sent once"
uipicture="picture missing"
uishotfile="$uiuser/AFL2/Screenshots/test_card.png"
uishotcopy="$(dirname "$program")/../screenshots/test_card.png"
if [ -n "$(uitraced "UI -- shot test_card: no picture (no GL device)")" ]; then
  uipicture="picture none (no GL device)"
elif [ -n "$(uitraced "UI -- shot test_card: SCREEN:test_card.png")" ] && [ -s "$uishotfile" ] &&
  mkdir -p "$(dirname "$uishotcopy")" && cp "$uishotfile" "$uishotcopy"; then
  uipicture="picture test_card.png"
fi
uifailed=$(uitraced "UI -- scripts/ui_testcard.lua")
line "ui test card:" "test_card (${uiclips:-no} clips), ${uiclick}, ${uitexts}, ${uipicture}"
[ "$uipicture" = "picture test_card.png" ] && line "ui picture:" "$(realpath "$uishotcopy")"
line "ui exit code:" "${code14}${uifailed:+ (${uifailed#*UI -- })}"

echo
echo "The in-game UI's command path (runs 15 to 17b)"
# The exec script's frame, the command the cheat function sent (its trace), the simulation's
# execution of it in the recording and again in the playback, and the playback's checksums.
uicmdplaytrace=$(sed -n 's/^afl2: trace log //p' "$uicmdplay" | head -n 1)
uicheatreplayed=no
[ -n "$uicmdplaytrace" ] && grep -q "MOD -- (CHEAT) player [0-9]* added 99.00" "$uicmdplaytrace" 2>/dev/null && uicheatreplayed=yes
uicmdplayed=$(field playback "$uicmdplay")
uicmdverified=$(number "$uicmdplayed" "frames verified")
uicmderrors=$(number "$uicmdplayed" "checksum errors")
if [ -n "$uicheatsent" ] && [ -n "$uicheatframe" ]; then
  uicmdline="cheat_resources(99.9) sent ${uicheatsent} at frame ${uicheatframe}"
else
  uicmdline="cheat_resources(99.9) not sent"
fi
[ "$uicheatran" = yes ] || uicmdline="${uicmdline}, not executed"
if [ "$uicheatreplayed" = yes ]; then
  uicmdline="${uicmdline}, replayed with ${uicmderrors:-no} checksum errors"
else
  uicmdline="${uicmdline}, not replayed"
fi
line "ui command path:" "$uicmdline (${uicmdverified:-no} frames verified)"
line "debug grid:" "$dbggridline"
line "ui command exits:" "record ${code15}, playback ${code15b}"
# The UI orders (runs 16 to 16c), from the first recording's trace lines: the squads the box
# selected, the squads the right click's default action sent to move (command 44) at the frame
# of the first one, the control group assigned and recalled; the playback's checksums; the two
# recordings' command streams over the frames both simulated.
uiboxed=$(printf '%s\n' "$uiorderslines" | sed -n 's/.*UI -- box selected \([0-9][0-9]*\) squads of player \([0-9][0-9]*\)$/\1 \2/p' | head -n 1)
uimoveframe=$(printf '%s\n' "$uiorderslines" | sed -n 's/.*UI -- default action: command 44 ([^)]*) for [0-9]* squads at frame \([0-9][0-9]*\)$/\1/p' | head -n 1)
uimoves=0
[ -n "$uimoveframe" ] && uimoves=$(printf '%s\n' "$uiorderslines" | sed -n "s/.*UI -- default action: command 44 ([^)]*) for \\([0-9][0-9]*\\) squads at frame ${uimoveframe}\$/\\1/p" | awk '{ n += $1 } END { print n + 0 }')
uiassigned=$(printf '%s\n' "$uiorderslines" | sed -n 's/.*UI -- control group \([0-9][0-9]*\) assigned: \([0-9][0-9]*\) squads$/\1 \2/p' | head -n 1)
uirecalled=$(printf '%s\n' "$uiorderslines" | sed -n 's/.*UI -- control group \([0-9][0-9]*\) recalled: \([0-9][0-9]*\) squads$/\1 \2/p' | head -n 1)
uiordersplayed=$(field playback "$uiordersplay")
uiordersverified=$(number "$uiordersplayed" "frames verified")
uiorderserrors=$(number "$uiordersplayed" "checksum errors")
uisamestream="no second recording"
uisamestreamcode=1
if [ -n "$uiordersreplay" ] && [ -n "$uiordersagainreplay" ] &&
   "$checksums" --commands "$uiordersreplay" >"$uiordersstream" 2>/dev/null &&
   "$checksums" --commands "$uiordersagainreplay" >"$uiordersagainstream" 2>/dev/null; then
  # Each run stops on its own clock: the streams must agree over the frames both simulated,
  # which reach past the move order.
  uicommon=$(wc -l <"$uiordersstream" | tr -d ' ')
  uiagainlines=$(wc -l <"$uiordersagainstream" | tr -d ' ')
  [ "$uiagainlines" -lt "$uicommon" ] && uicommon=$uiagainlines
  head -n "$uicommon" "$uiordersstream" >"$uiordersstream.common"
  uidiffers=$(head -n "$uicommon" "$uiordersagainstream" | diff "$uiordersstream.common" - |
    sed -n 's/^[<>] \([0-9]*\) .*/\1/p' | head -n 1)
  uilastcommon=$(tail -n 1 "$uiordersstream.common" | cut -d ' ' -f 1)
  rm -f "$uiordersstream.common"
  if [ -n "$uidiffers" ]; then
    uisamestream="command stream differs at frame ${uidiffers}"
  elif [ "$uicommon" -eq 0 ] || [ "${uilastcommon:-0}" -le "${uimoveframe:-0}" ]; then
    uisamestream="same command stream, but only to frame ${uilastcommon:-0}"
  else
    uisamestream="same command stream (${uicommon} frames)"
    uisamestreamcode=0
  fi
fi
if [ -n "$uiboxed" ]; then
  uiordersline="box selected ${uiboxed% *} squads of player ${uiboxed#* }"
else
  uiordersline="no box selection"
fi
if [ -n "$uimoveframe" ]; then
  uiordersline="${uiordersline}, right-click move (command 44 x${uimoves}) at frame ${uimoveframe}"
else
  uiordersline="${uiordersline}, no right-click move"
fi
if [ -n "$uirecalled" ]; then
  uiordersline="${uiordersline}, control group ${uirecalled% *} recalled"
else
  uiordersline="${uiordersline}, no control group recalled"
fi
if [ -n "$uiordersverified" ] && [ "${uiordersverified:-0}" -gt 0 ]; then
  uiordersline="${uiordersline}, replay ${uiorderserrors:-no} checksum errors"
else
  uiordersline="${uiordersline}, replay not verified"
fi
line "ui orders:" "$uiordersline"
line "ui orders runs:" "record ${code16}, again ${code16b} (${uisamestream}), playback ${code16c} (${uiordersverified:-no} frames verified)"
# The HUD run (17 and 17b), from the recording's trace lines: the most buttons the command
# card showed at once (the match summary's "hud:"), the abilities cast and the structures laid
# out through the card, the squad the selection panel showed, the command card's attack-move
# (command 52) and its frame, the squad ordered at the headquarters (the build-squad command
# 3), the pictures; the playback's checksums.
hudcard=$(sed -n 's/^afl2: hud: command card \([0-9][0-9]*\) buttons$/\1/p' "$hudrun" | tail -n 1)
hudcasts=$(printf '%s\n' "$hudlines" | grep -c "UI -- command card: ability .* at frame [0-9]*$")
hudplaced=$(printf '%s\n' "$hudlines" | grep -c "UI -- command card: structure .* at frame [0-9]*$")
hudsquad=$(printf '%s\n' "$hudlines" | sed -n 's/.*UI -- selection panel: squad \([0-9][0-9]*\) of player 1000$/\1/p' | head -n 1)
hudmoveframe=$(printf '%s\n' "$hudlines" | sed -n 's/.*UI -- command card: command 52 ([^)]*) for [0-9]* squads at frame \([0-9][0-9]*\)$/\1/p' | head -n 1)
hudbuilt=no
printf '%s\n' "$hudlines" | grep -q "UI -- sent entity command 3 (" && hudbuilt=yes
# A picture the HUD run's script took: "picture <name>.png" when its trace says it was written
# and the file is there (copied to <build>/screenshots), "picture none (no GL device)" when
# there was no device to draw it, else "picture missing".
shotcopy() { echo "$(dirname "$program")/../screenshots/$1.png"; }
shotpicture() {
  shotfile="$huduser/AFL2/Screenshots/$1.png"
  if printf '%s\n' "$hudlines" | grep -qF "UI -- shot $1: no picture (no GL device)"; then
    echo "picture none (no GL device)"
  elif printf '%s\n' "$hudlines" | grep -qF "UI -- shot $1: SCREEN:$1.png" && [ -s "$shotfile" ] &&
    mkdir -p "$(dirname "$(shotcopy "$1")")" && cp "$shotfile" "$(shotcopy "$1")"; then
    echo "picture $1.png"
  else
    echo "picture missing"
  fi
}
hudpicture=$(shotpicture hud)
hudshotcopy=$(shotcopy hud)
hudcardpicture=$(shotpicture command_card)
hudcardshotcopy=$(shotcopy command_card)
hudplayed=$(field playback "$hudplay")
hudverified=$(number "$hudplayed" "frames verified")
hudcheckerrors=$(number "$hudplayed" "checksum errors")
hudfailed=$(printf '%s\n' "$hudlines" | grep -F "UI -- scripts/tour_hud.lua" | head -n 1)
hudline="command card ${hudcard:-no} buttons, ${hudcasts} ability cast"
[ "$hudcasts" = 1 ] || hudline="${hudline}s"
hudline="${hudline} and ${hudplaced} structure"
[ "$hudplaced" = 1 ] || hudline="${hudline}s"
hudline="${hudline} placed through the card"
if [ -n "$hudsquad" ]; then
  hudline="${hudline}, selection panel for squad ${hudsquad}"
else
  hudline="${hudline}, no squad in the selection panel"
fi
if [ -n "$hudmoveframe" ]; then
  hudline="${hudline}, attack-move by the command card (command 52 at frame ${hudmoveframe})"
else
  hudline="${hudline}, no attack-move by the command card"
fi
if [ "$hudbuilt" = yes ]; then
  hudline="${hudline}, squad ordered at the HQ (command 3)"
else
  hudline="${hudline}, no squad ordered at the HQ"
fi
if [ -n "$hudverified" ] && [ "${hudverified:-0}" -gt 0 ]; then
  hudline="${hudline}, replay verified (${hudcheckerrors:-no} checksum errors)"
else
  hudline="${hudline}, replay not verified"
fi
hudline="${hudline}, ${hudpicture}, command card ${hudcardpicture}"
line "hud:" "$hudline"
# The world side of the same run: the most squad and resource point plates shown at once and
# the damage texts (the match summary's "world ui:"), the picture, and the playback's
# check that the presented run's stream is the bare one's.
worldui=$(sed -n 's/^afl2: world ui: \([0-9]*\) squad plates, \([0-9]*\) resource point plates, \([0-9]*\) damage kickers$/\1 \2 \3/p' "$hudrun" | tail -n 1)
worlduipicture=$(shotpicture world_ui)
worlduishotcopy=$(shotcopy world_ui)
if [ -n "$worldui" ]; then
  set -- $worldui
  worlduiline="$1 squad plates, $2 resource point plate"
  [ "$2" = 1 ] || worlduiline="${worlduiline}s"
  worlduiline="${worlduiline}, $3 damage kickers, ${worlduipicture}"
else
  worlduiline="no world-side interface, ${worlduipicture}"
fi
if [ -n "$hudverified" ] && [ "${hudverified:-0}" -gt 0 ] && [ "${hudcheckerrors:-1}" = 0 ]; then
  worlduiline="${worlduiline}, presented stream equal to the bare run's"
else
  worlduiline="${worlduiline}, presented stream not verified"
fi
line "world ui:" "$worlduiline"
# The minimap of the same run: the most blips at once and the map picture (the match
# summary's "minimap:"), the move a right click on the minimap gave (the first default order
# after the run's minimap click), the cue of the point the local player took, the picture.
minimapsummary=$(sed -n 's/^afl2: minimap: //p' "$hudrun" | tail -n 1)
minimapblips=$(printf '%s\n' "$minimapsummary" | sed -n 's/^\([0-9][0-9]*\) blips on \([^,]*\),.*/\1 \2/p')
minimapcues=$(printf '%s\n' "$minimapsummary" | sed -n 's/.*, cues \(.*\)$/\1/p')
minimapmove=$(printf '%s\n' "$hudlines" | awk '/UI -- minimap click/ { after = 1; next }
  after && /UI -- default action: command [0-9]+ / {
    sub(/.*default action: command /, ""); code = $1; sub(/.* at frame /, ""); print code, $1; exit }')
minimappicture=$(shotpicture minimap)
minimapshotcopy=$(shotcopy minimap)
if [ -n "$minimapblips" ]; then
  set -- $minimapblips
  minimapline="$1 blips on $2"
else
  minimapline="no minimap"
fi
if [ -n "$minimapmove" ]; then
  set -- $minimapmove
  minimapline="${minimapline}, minimap move (command $1) at frame $2"
else
  minimapline="${minimapline}, no order from the minimap"
fi
case ", ${minimapcues}," in
  *", strategic_point_captured,"*) minimapline="${minimapline}, cue \"strategic_point_captured\"" ;;
  *) minimapline="${minimapline}, no point-captured cue (cues ${minimapcues:-none})" ;;
esac
minimapline="${minimapline}, ${minimappicture}"
if [ -n "$hudverified" ] && [ "${hudverified:-0}" -gt 0 ]; then
  minimapline="${minimapline}, replay ${hudcheckerrors:-no} checksum errors"
else
  minimapline="${minimapline}, replay not verified"
fi
line "minimap and cues:" "$minimapline"
# The end of the same run (the match summary's "match end ui:"): the pause menu Escape opened
# and the resume hid, the master volume the options dialog's slider set and its cancel put back
# (the "Menu" levels), the victory window the game-over binding started and its frame, and the
# pictures of the menu and of the window over the last frame.
hudmenushown=$(printf '%s\n' "$hudlines" | grep -c "UI -- pause menu shown at frame [0-9]*$")
hudmenuhidden=$(printf '%s\n' "$hudlines" | grep -c "UI -- pause menu hidden at frame [0-9]*$")
hudvictory=$(printf '%s\n' "$hudlines" | sed -n 's/.*UI -- game over: victory window for player \([0-9][0-9]*\) at frame \([0-9][0-9]*\)$/\1 \2/p' | head -n 1)
pausemenupicture=$(shotpicture pause_menu)
pausemenushotcopy=$(shotcopy pause_menu)
victorypicture=$(shotpicture victory)
victoryshotcopy=$(shotcopy victory)
if [ "$hudmenushown" -gt 0 ] && [ "$hudmenuhidden" -gt 0 ]; then
  matchendline="pause menu opened and resumed"
elif [ "$hudmenushown" -gt 0 ]; then
  matchendline="pause menu opened, not resumed"
else
  matchendline="no pause menu"
fi
case "$hudvolumes" in
  "0.50 1.00 "*) matchendline="${matchendline}, volume 0.5 then restored" ;;
  *) matchendline="${matchendline}, volume levels ${hudvolumes:-none}" ;;
esac
if [ -n "$hudvictory" ]; then
  set -- $hudvictory
  matchendline="${matchendline}, victory window for player $1 at frame $2"
else
  matchendline="${matchendline}, no victory window"
fi
if [ "$pausemenupicture" = "picture pause_menu.png" ] && [ "$victorypicture" = "picture victory.png" ]; then
  matchendline="${matchendline}, pictures pause_menu.png and victory.png"
else
  matchendline="${matchendline}, pause menu ${pausemenupicture}, victory ${victorypicture}"
fi
printf '  %-18s %s\n' "match end ui:" "$matchendline"
[ "$hudpicture" = "picture hud.png" ] && line "hud picture:" "$(realpath "$hudshotcopy")"
[ "$hudcardpicture" = "picture command_card.png" ] && line "command card picture:" "$(realpath "$hudcardshotcopy")"
[ "$worlduipicture" = "picture world_ui.png" ] && line "world ui picture:" "$(realpath "$worlduishotcopy")"
[ "$minimappicture" = "picture minimap.png" ] && line "minimap picture:" "$(realpath "$minimapshotcopy")"
[ "$pausemenupicture" = "picture pause_menu.png" ] && line "pause menu picture:" "$(realpath "$pausemenushotcopy")"
[ "$victorypicture" = "picture victory.png" ] && line "victory picture:" "$(realpath "$victoryshotcopy")"
line "hud runs:" "record ${code17}${hudfailed:+ (${hudfailed#*UI -- })}, playback ${code17b} (${hudverified:-no} frames verified)"
# The replay controls (run 17c): the speed their indicator showed and the player rows of the
# observer's list where the replay stopped (the match summary's "playback ui:"), the picture
# and the playback's checksums.
pbtrace=$(sed -n 's/^afl2: trace log //p' "$pbplay" | head -n 1)
pblines=""
[ -n "$pbtrace" ] && pblines=$(grep -F "UI -- " "$pbtrace" 2>/dev/null)
pbsummary=$(sed -n 's/^afl2: playback ui: //p' "$pbplay" | tail -n 1)
pbshot="$huduser/AFL2/Screenshots/playback.png"
pbshotcopy=$(shotcopy playback)
if printf '%s\n' "$pblines" | grep -qF "UI -- shot playback: no picture (no GL device)"; then
  pbpicture="picture none (no GL device)"
elif printf '%s\n' "$pblines" | grep -qF "UI -- shot playback: SCREEN:playback.png" && [ -s "$pbshot" ] &&
  mkdir -p "$(dirname "$pbshotcopy")" && cp "$pbshot" "$pbshotcopy"; then
  pbpicture="picture playback.png"
else
  pbpicture="picture missing"
fi
pbplayed=$(field playback "$pbplay")
pberrors=$(number "$pbplayed" "checksum errors")
pbfailed=$(printf '%s\n' "$pblines" | grep -F "UI -- scripts/tour_playback.lua" | head -n 1)
printf '  %-18s %s\n' "playback ui:" "${pbsummary:-no replay controls}, ${pbpicture}, ${pberrors:-no} checksum errors"
[ "$pbpicture" = "picture playback.png" ] && line "playback picture:" "$(realpath "$pbshotcopy")"
[ "$code17c" = 0 ] || line "playback ui run:" "exit ${code17c}${pbfailed:+ (${pbfailed#*UI -- })}"
# The scripted HUD run (18 and 18b): what the HUD showed of the scenario's calls (the match
# summary's "scripted hud:": the objectives visible at once, the side of the screen the HUD's
# arrow points to toward the east gate, the boss bar's filled share, the scripted squad tabs
# and the win warnings), the prompt the scenario put up (its trace line), the pictures the UI
# script took and the playback's checksums.
scriptedsummary=$(sed -n 's/^afl2: scripted hud: //p' "$scriptedrun" | tail -n 1)
scriptedobjectives=$(printf '%s\n' "$scriptedsummary" | sed -n 's/^\([0-9][0-9]*\) objectives, .*/\1/p')
scriptedarrow=$(printf '%s\n' "$scriptedsummary" | sed -n 's/.*, HUD arrow "\([a-z]*\)", .*/\1/p')
scriptedboss=$(printf '%s\n' "$scriptedsummary" | sed -n 's/.*, boss bar at \([0-9][0-9]*\) %, .*/\1/p')
scriptedtabs=$(printf '%s\n' "$scriptedsummary" | sed -n 's/.*, \([0-9][0-9]*\) squad tabs, .*/\1/p')
scriptedwarnings=$(printf '%s\n' "$scriptedsummary" | sed -n 's/.*, \([0-9][0-9]*\) win warnings$/\1/p')
scriptedprompt=no
printf '%s\n' "$scriptedlines" | grep -qF "ASH UI -- prompt shown" && scriptedprompt=yes
# A picture of the scripted run: written (and copied to <build>/screenshots) or no device.
scriptedshot() {
  shotfile="$scripteduser/AFL2/Screenshots/$1.png"
  if printf '%s\n' "$scriptedlines" | grep -qF "UI -- shot $1: no picture (no GL device)"; then
    echo none
  elif printf '%s\n' "$scriptedlines" | grep -qF "UI -- shot $1: SCREEN:$1.png" && [ -s "$shotfile" ] &&
    mkdir -p "$(dirname "$(shotcopy "$1")")" && cp "$shotfile" "$(shotcopy "$1")"; then
    echo written
  else
    echo missing
  fi
}
scriptedpictures=0
scriptedmissing=""
for shot in scripted_objectives scripted_arrow scripted_boss scripted_prompt; do
  case "$(scriptedshot "$shot")" in
    written) scriptedpictures=$((scriptedpictures + 1)) ;;
    none) ;;
    *) scriptedmissing="${scriptedmissing} ${shot}" ;;
  esac
done
scriptedplayed=$(field playback "$scriptedplay")
scriptedverified=$(number "$scriptedplayed" "frames verified")
scriptederrors=$(number "$scriptedplayed" "checksum errors")
scriptedfailed=$(printf '%s\n' "$scriptedlines" | grep -F "UI -- scripts/ui_script_tour.lua" | head -n 1)
scriptedline="${scriptedobjectives:-no} objectives"
if [ -n "$scriptedarrow" ]; then
  scriptedline="${scriptedline}, HUD arrow \"${scriptedarrow}\""
else
  scriptedline="${scriptedline}, no HUD arrow"
fi
if [ -n "$scriptedboss" ]; then
  scriptedline="${scriptedline}, boss bar at ${scriptedboss} %"
else
  scriptedline="${scriptedline}, no boss bar"
fi
[ "$scriptedprompt" = yes ] && scriptedline="${scriptedline}, prompt" || scriptedline="${scriptedline}, no prompt"
scriptedline="${scriptedline}, ${scriptedtabs:-no} squad tabs"
if [ "${scriptedwarnings:-0}" -gt 0 ]; then
  scriptedline="${scriptedline}, win warning"
else
  scriptedline="${scriptedline}, no win warning"
fi
if printf '%s\n' "$scriptedlines" | grep -qF "no picture (no GL device)"; then
  scriptedline="${scriptedline}, no pictures (no GL device)"
else
  scriptedline="${scriptedline}, ${scriptedpictures} pictures"
fi
if [ -n "$scriptedverified" ] && [ "${scriptedverified:-0}" -gt 0 ]; then
  scriptedline="${scriptedline}, replay ${scriptederrors:-no} checksum errors"
else
  scriptedline="${scriptedline}, replay not verified"
fi
line "scripted hud:" "$scriptedline"
for shot in scripted_objectives scripted_arrow scripted_boss scripted_prompt; do
  [ -s "$(shotcopy "$shot")" ] && [ "$(scriptedshot "$shot")" = written ] &&
    line "${shot#scripted_} picture:" "$(realpath "$(shotcopy "$shot")")"
done
# The same run speaking (the match summary's "talking head:", "scripted scene:" and "music:"):
# Sergeant Vell's line in the talking head with its subtitle, the animatic with the frames it
# held the steps, the combat music's control, the fade out and back in, and the pictures of
# the talking head and of the faded screen.
scriptedhead=$(sed -n 's/^afl2: talking head: //p' "$scriptedrun" | tail -n 1)
scriptedscene=$(sed -n 's/^afl2: scripted scene: //p' "$scriptedrun" | tail -n 1)
scriptedmusic=$(sed -n 's/^afl2: music: "Combat" set \([0-9][0-9]*\) times.*/\1/p' "$scriptedrun" | tail -n 1)
scriptedspoken=$(printf '%s\n' "$scriptedhead" | sed -n 's/^\([0-9][0-9]*\) lines* with talking head and subtitle.*/\1/p')
scriptedheld=$(printf '%s\n' "$scriptedscene" | sed -n 's/.*animatics* played (steps held \([0-9][0-9]*\) frames).*/\1/p')
scriptedfades=no
printf '%s\n' "$scriptedscene" | grep -qE "fades [1-9][0-9]* out and [1-9][0-9]* in" && scriptedfades=yes
if [ "${scriptedspoken:-0}" -gt 0 ]; then
  [ "$scriptedspoken" = 1 ] && speechline="1 line" || speechline="${scriptedspoken} lines"
  speechline="${speechline} with talking head and subtitle"
else
  speechline="no line spoken"
fi
if [ -n "$scriptedheld" ]; then
  speechline="${speechline}, animatic played (steps held ${scriptedheld} frames)"
else
  speechline="${speechline}, no animatic"
fi
speechline="${speechline}, music \"Combat\" set ${scriptedmusic:-no} times"
[ "$scriptedfades" = yes ] && speechline="${speechline}, fade out and in" || speechline="${speechline}, no fade"
speechpictures=""
for shot in talking_head scripted_fade; do
  case "$(scriptedshot "$shot")" in
    written) speechpictures="${speechpictures} ${shot}" ;;
    none) ;;
    *) scriptedmissing="${scriptedmissing} ${shot}" ;;
  esac
done
case "$speechpictures" in
  *" talking_head"*) speechline="${speechline}, picture talking_head.png" ;;
  *) printf '%s\n' "$scriptedlines" | grep -qF "UI -- shot talking_head: no picture (no GL device)" &&
       speechline="${speechline}, no picture (no GL device)" || speechline="${speechline}, picture missing" ;;
esac
line "scripted speech:" "$speechline"
for shot in $speechpictures; do
  case "$shot" in
    talking_head) label="speech picture:" ;;
    *) label="${shot#scripted_} picture:" ;;
  esac
  line "$label" "$(realpath "$(shotcopy "$shot")")"
done
line "scripted hud runs:" "record ${code18}${scriptedfailed:+ (${scriptedfailed#*UI -- })}, playback ${code18b} (${scriptedverified:-no} frames verified)"
echo
echo "The online leg (run 19)"
line "online:" "${onlineline:-no line from scripts/run-online.sh}"
echo
echo "The lobby leg (run 20)"
line "lobby:" "${lobbyline:-no line from scripts/run-lobby.sh}"

# The cheat left through the in-game UI's command path, ran in the recording and again in its
# playback, whose checksums all matched.
if [ "$code15" -ne 0 ] || [ "$code15b" -ne 0 ] || [ -z "$uicheatsent" ] || [ -z "$uicheatframe" ] ||
   [ "$uicheatran" != yes ] || [ "$uicheatreplayed" != yes ] ||
   [ "${uicmdverified:-0}" -eq 0 ] || [ "${uicmderrors:-1}" -ne 0 ]; then
  echo "afl2: the in-game UI's command path FAILED ($uicmdline); the runs printed:"
  sed 's/^/  ui match | /' "$uicmd"
  sed 's/^/  ui playback | /' "$uicmdplay"
  exit 1
fi
# The debug library wrote the grid picture of the UI match.
case "$dbggridline" in
  *"picture debug_grid.png"*) ;;
  *)
    echo "afl2: the debug grid picture FAILED ($dbggridline); the UI match printed:"
    sed 's/^/  ui match | /' "$uicmd"
    exit 1
    ;;
esac
# The UI script's orders went through the world view: the box selected squads, the right
# click sent the move, the control group was assigned and recalled; both recordings carry the
# same command stream and the replay played back without a checksum error.
if [ "$code16" -ne 0 ] || [ "$code16b" -ne 0 ] || [ "$code16c" -ne 0 ] || [ -z "$uiboxed" ] ||
   [ -z "$uimoveframe" ] || [ -z "$uiassigned" ] || [ -z "$uirecalled" ] ||
   [ "$uisamestreamcode" -ne 0 ] || [ "${uiordersverified:-0}" -eq 0 ] ||
   [ "${uiorderserrors:-1}" -ne 0 ]; then
  echo "afl2: the UI orders FAILED ($uiordersline; $uisamestream); the runs printed:"
  sed 's/^/  ui orders | /' "$uiorders"
  [ -n "$uiorderslines" ] && printf '%s\n' "$uiorderslines" | sed 's/^/  ui orders trace | /'
  sed 's/^/  ui orders again | /' "$uiordersagain"
  sed 's/^/  ui orders playback | /' "$uiordersplay"
  exit 1
fi
# The HUD run: the command card cast an ability and laid out a structure, the selection panel
# showed the boxed squad, the command card's attack-move went out, the pictures were taken (or
# there was no device to draw them), and the replay played back without a checksum error.
# "yes" when the shot of that name was written, or there was no device to draw it.
shotok() {
  case "$2" in
    "picture $1.png" | "picture none (no GL device)") echo yes ;;
    *) echo no ;;
  esac
}
hudpictureok=$(shotok hud "$hudpicture")
hudcardpictureok=$(shotok command_card "$hudcardpicture")
worlduipictureok=$(shotok world_ui "$worlduipicture")
minimappictureok=$(shotok minimap "$minimappicture")
pausemenupictureok=$(shotok pause_menu "$pausemenupicture")
victorypictureok=$(shotok victory "$victorypicture")
# The end of the match: the menu opened and resumed, the volume at half and back, the victory.
matchendok=no
case "$hudvolumes" in
  "0.50 1.00 "*)
    [ "$hudmenushown" -gt 0 ] && [ "$hudmenuhidden" -gt 0 ] && [ -n "$hudvictory" ] && matchendok=yes ;;
esac
# The minimap: blips, the order given on it, the captured point's cue.
minimapok=no
if [ -n "$minimapblips" ] && [ "${minimapblips%% *}" -gt 0 ] && [ -n "$minimapmove" ]; then
  case ", ${minimapcues}," in
    *", strategic_point_captured,"*) minimapok=yes ;;
  esac
fi
# The world side: plates over the squads and the point, and its picture.
worlduiok=no
[ -n "$worldui" ] && [ "${worldui%% *}" -gt 0 ] && worlduiok=yes
if [ "$code17" -ne 0 ] || [ "$code17b" -ne 0 ] || [ -z "$hudsquad" ] || [ -z "$hudmoveframe" ] ||
   [ "$hudbuilt" != yes ] || [ -z "$hudcard" ] || [ "$hudcasts" -lt 1 ] || [ "$hudplaced" -lt 1 ] ||
   [ "$hudcardpictureok" != yes ] || [ "$worlduiok" != yes ] || [ "$worlduipictureok" != yes ] ||
   [ "$minimapok" != yes ] || [ "$minimappictureok" != yes ] || [ "$matchendok" != yes ] ||
   [ "$pausemenupictureok" != yes ] || [ "$victorypictureok" != yes ] ||
   [ "$hudpictureok" != yes ] || [ "${hudverified:-0}" -eq 0 ] || [ "${hudcheckerrors:-1}" -ne 0 ]; then
  echo "afl2: the HUD run FAILED ($hudline; world ui: $worlduiline; minimap: $minimapline; match end ui: $matchendline); the runs printed:"
  sed 's/^/  hud | /' "$hudrun"
  [ -n "$hudlines" ] && printf '%s\n' "$hudlines" | sed 's/^/  hud trace | /'
  sed 's/^/  hud playback | /' "$hudplay"
  exit 1
fi
# The replay controls: the replay played back to its end at twice the speed without a checksum
# error, and their picture was taken (or there was no device to draw it).
case "$pbsummary" in
  "playback panel at 2x, "*) pbok=yes ;;
  *) pbok=no ;;
esac
if [ "$code17c" -ne 0 ] || [ "$pbok" != yes ] || [ "$pbpicture" = "picture missing" ] ||
   [ "${pberrors:-1}" != 0 ]; then
  echo "afl2: the replay controls' run FAILED (${pbsummary:-no replay controls}, ${pbpicture}, ${pberrors:-no} checksum errors); the run printed:"
  sed 's/^/  playback ui | /' "$pbplay"
  [ -n "$pblines" ] && printf '%s\n' "$pblines" | sed 's/^/  playback ui trace | /'
  exit 1
fi
# The scripted HUD run: the HUD showed the two objectives, the arrow's side, the boss bar, the
# two squad tabs and the win warning, the prompt went up, every picture was taken (or there
# was no device to draw them), and the replay played back without a checksum error.
if [ "$code18" -ne 0 ] || [ "$code18b" -ne 0 ] || [ "${scriptedobjectives:-0}" != 2 ] ||
   [ -z "$scriptedarrow" ] || [ -z "$scriptedboss" ] || [ "$scriptedprompt" != yes ] ||
   [ "${scriptedtabs:-0}" != 2 ] || [ "${scriptedwarnings:-0}" -lt 1 ] || [ -n "$scriptedmissing" ] ||
   [ "${scriptedverified:-0}" -eq 0 ] || [ "${scriptederrors:-1}" -ne 0 ] ||
   [ "${scriptedspoken:-0}" -lt 1 ] || [ -z "$scriptedheld" ] || [ "${scriptedmusic:-0}" -lt 1 ] ||
   [ "$scriptedfades" != yes ]; then
  echo "afl2: the scripted HUD run FAILED ($scriptedline; speech: $speechline${scriptedmissing:+; pictures missing:$scriptedmissing}); the runs printed:"
  sed 's/^/  scripted hud | /' "$scriptedrun"
  [ -n "$scriptedlines" ] && printf '%s\n' "$scriptedlines" | sed 's/^/  scripted hud trace | /'
  sed 's/^/  scripted hud playback | /' "$scriptedplay"
  exit 1
fi
# The online leg: both instances logged in and each saw the other online in this game.
if [ "$code19" -ne 0 ] || [ -z "$onlineline" ]; then
  echo "afl2: the online leg FAILED (${onlineline:-no line}); it printed:"
  sed 's/^/  online leg | /' "$onlinerun"
  exit 1
fi
# The lobby leg: both instances went from the game list into the match with the computer player
# and back by clicks.
if [ "$code20" -ne 0 ] || [ -z "$lobbyline" ]; then
  echo "afl2: the lobby leg FAILED (${lobbyline:-no line}); it printed:"
  sed 's/^/  lobby leg | /' "$lobbyrun"
  rm -f "$lobbyrun"
  exit 1
fi
rm -f "$lobbyrun"
# The campaign mission: won by its script, settled, saved and read back equal.
case "$campaignsaid" in
  *" won ("*"read back equal)") campaignok=yes ;;
  *) campaignok=no ;;
esac
if [ "$code9" -ne 0 ] || [ "$campaignok" != yes ]; then
  echo "afl2: the campaign mission FAILED; the run printed:"
  sed 's/^/  campaign | /' "$campaign"
  exit 1
fi
# The survival match: won by its wave script, every recorded frame played back in a fresh user
# folder with 0 checksum errors, the run resumed from the frame-300 save compared from there to
# the last frame with 0 errors, and the second run found the first run's save.
case "$survivalresumedat" in '' | *[!0-9]*) survivalresumedat=0 ;; esac
if [ "$code10" -ne 0 ] || [ "$code11" -ne 0 ] || [ "$code13" -ne 0 ] ||
   [ "$survivalend" != "the survivors won" ] || [ -z "$survivalverified" ] ||
   [ "${survivalverified:-0}" -eq 0 ] || [ "${survivalerrors:-1}" -ne 0 ] ||
   [ "${survivalreplayed:-0}" != "${survivalframes:-none}" ] || [ "$survivalsource" != 1 ]; then
  echo "afl2: the survival match FAILED; the runs printed:"
  sed 's/^/  survival | /' "$survival"
  sed 's/^/  survival playback | /' "$survivalplay"
  sed 's/^/  survival again | /' "$survivalagain"
  exit 1
fi
if [ "$code12" -ne 0 ] || [ "$survivalresumedat" -lt 300 ] ||
   [ -z "$survivalresumeverified" ] || [ "${survivalresumeverified:-0}" -eq 0 ] ||
   [ "${survivalresumeerrors:-1}" -ne 0 ] ||
   [ "${survivalresumeframes:-0}" != "${survivalframes:-none}" ]; then
  echo "afl2: the resumed survival match FAILED; it printed:"
  sed 's/^/  survival resumed | /' "$survivalresume"
  exit 1
fi
# A damaged replay ends at its first unreadable record: every recorded frame must play, and the
# playback must end the match as the recording did.
if [ "$code1" -ne 0 ] || [ "$code2" -ne 0 ] || [ -z "$replay" ] || [ -z "$verified" ] ||
   [ "$gameover" != "$replaygameover" ] ||
   [ "$verified" -eq 0 ] || [ "${errors:-1}" -ne 0 ] || [ "${replayed:-0}" != "${frames:-none}" ]; then
  echo "afl2: the headless match FAILED; the runs printed:"
  sed 's/^/  record | /' "$record"
  sed 's/^/  playback | /' "$playback"
  exit 1
fi
# The resumed run starts at the saved frame (50, or a little later when a loaded machine stepped
# more than once in the frame the save was asked for), compares every checksum from there and
# reaches the recording's last frame.
case "$resumedat" in '' | *[!0-9]*) resumedat=0 ;; esac
if [ "$resumed" = yes ] && { [ "$code3" -ne 0 ] || [ "$resumedat" -lt 50 ] ||
   [ -z "$resumeverified" ] || [ "$resumeverified" -eq 0 ] || [ "${resumeerrors:-1}" -ne 0 ] ||
   [ "${resumeframes:-0}" != "${frames:-none}" ]; }; then
  echo "afl2: the resumed match FAILED; the runs printed:"
  sed 's/^/  record | /' "$record"
  sed 's/^/  resumed | /' "$resume"
  exit 1
fi
# The statistics follow the simulation: the playback and the resumed run count what the
# recording counted.
if [ "$statscode" -ne 0 ]; then
  echo "afl2: the match statistics FAILED (${statsequal}); the runs printed:"
  for run in "$record" "$playback" "$resume"; do
    sed -n 's/^afl2: match statistics: /  /p' "$run"
  done
  exit 1
fi
# Presentation never changes the simulation: the presented recording's stream is the bare one's,
# and its replay plays back with the presentation on without a checksum error.
if [ "$code4b" -ne 0 ] || [ "${pverified:-0}" -eq 0 ] || [ "${perrors:-1}" -ne 0 ]; then
  echo "afl2: the presented replay's playback FAILED; it printed:"
  sed 's/^/  presented playback | /' "$presentedplay"
  exit 1
fi
if [ "$code4" -ne 0 ] || [ -z "$presentation" ] || [ "$streamcode" -ne 0 ] || [ -z "$ingameui" ]; then
  echo "afl2: the presented match FAILED ($streamline); the run printed:"
  sed 's/^/  presented | /' "$presented"
  exit 1
fi
# The console run reads its lines, runs them and answers; the front end starts on its thread.
# The tour saw every screen it names, went main_menu -> options -> main_menu, answered the quit
# question and took its five pictures (or had no device to draw them).
case "$fepicturetext" in
  "5 pictures" | "no pictures (no GL device)") fepicturesok=yes ;;
  *) fepicturesok=no ;;
esac
# The tour goes from the main menu to the options and back first; later screens may follow.
case "$fechain" in
  "main_menu -> options -> main_menu" | "main_menu -> options -> main_menu -> "*) fechainok=yes ;;
  *) fechainok=no ;;
esac
if [ "$code5" -ne 0 ] || [ "$consoleanswer" != yes ] || [ "$listed" -ne 1 ] ||
   [ "$refused" -ne 1 ] || [ "$fethread" != "on its loader thread" ] ||
   [ "$feskip" != "start-up movie skipped" ] || [ "$feloading" != "loading screen" ] ||
   [ "$femenu" != "main menu" ] || [ "$fechainok" != yes ] ||
   [ "$fequit" != "quit box answered" ] || [ "$fepicturesok" != yes ]; then
  echo "afl2: the front-end tour and console run FAILED${fefailed:+ (${fefailed#*UI -- })}; it printed:"
  sed 's/^/  console | /' "$console"
  [ -n "$fetrace" ] && printf '%s\n' "$fetrace" | sed 's/^/  tour trace | /'
  exit 1
fi
# The game history's replay tab listed run 1's replay alone, the tour selected it and played it
# from the panel to its last recorded frame without a checksum error.
# The campaign tour: every step run from the new campaign to the main menu, with its figures.
if [ -n "$tourfailed" ]; then
  echo "afl2: the campaign tour FAILED ($tourfailed); it printed:"
  sed 's/^/  war room | /' "$tourcampaign"
  [ -n "$tourlines" ] && printf '%s\n' "$tourlines" | sed 's/^/  war room trace | /'
  exit 1
fi
if [ -n "$historyfailed" ]; then
  echo "afl2: the game history's replay run FAILED ($historyfailed); it printed:"
  sed 's/^/  history | /' "$historyrun"
  [ -n "$historylines" ] && printf '%s\n' "$historylines" | sed 's/^/  history trace | /'
  exit 1
fi
# The skirmish: recorded to its end, every frame played back with its checksums, and the same
# seed records the same command stream.
if [ "$code6" -ne 0 ] || [ "$code7" -ne 0 ] || [ "$code8" -ne 0 ] || [ -z "$skirmishover" ] ||
   [ -z "$skirmishverified" ] || [ "${skirmishverified:-0}" -eq 0 ] ||
   [ "${skirmisherrors:-1}" -ne 0 ] || [ "${skirmishreplayed:-0}" != "${skirmishframes:-none}" ] ||
   [ "$sameskirmishcode" -ne 0 ]; then
  echo "afl2: the skirmish FAILED ($sameskirmish); the runs printed:"
  sed 's/^/  skirmish | /' "$skirmish"
  sed 's/^/  skirmish playback | /' "$skirmishplay"
  exit 1
fi
if [ "$skirmishgoldencode" -ne 0 ]; then
  echo "afl2: the skirmish left its golden stream ($skirmishgoldenline); if the change of" \
    "behaviour is meant, run 'make golden' and commit tests/golden/ash_fields_skirmish.txt with it."
  exit 1
fi
# A simulation whose checksums left the golden stream changed behaviour: `make golden` writes
# the new stream, to be committed with the change that made it.
if [ "$goldencode" -ne 0 ]; then
  echo "afl2: the match left the golden stream ($goldenline); if the change of behaviour is" \
    "meant, run 'make golden' and commit tests/golden/ash_fields_match.txt with it."
  exit 1
fi
# The UI run: the card opened, the click reached its button, the text went once, and the
# picture was taken (or there was no device to draw it).
case "$uipicture" in
  "picture test_card.png" | "picture none (no GL device)") uipictureok=yes ;;
  *) uipictureok=no ;;
esac
if [ "$code14" -ne 0 ] || [ -z "$uiclips" ] || [ "$uiclick" != "click reached /button_ok" ] ||
   [ "$uitexts" != "2 equal texts sent once" ] || [ "$uipictureok" != yes ]; then
  echo "afl2: the UI test card run FAILED; it printed:"
  sed 's/^/  ui | /' "$uirun"
  [ -n "$uitrace" ] && grep -F "UI -- " "$uitrace" 2>/dev/null | sed 's/^/  ui trace | /'
  exit 1
fi
echo "afl2: the replay reproduced the match: every compared checksum matched."
if [ "$resumed" = yes ]; then
  echo "afl2: the match resumed from its frame-50 save went on as recorded."
fi
echo "afl2: the match with its presentation simulated the same checksums."
echo "afl2: the skirmish between computer players played back alike and recorded alike again."
echo "afl2: the UI test card was opened and clicked by its script, its text sent once."
echo "afl2: the UI script's box, move order and control group went through the world view" \
  "into two equal recordings, and the replay played back alike."
echo "afl2: the HUD showed the boxed squad, its command card gave the attack-move, and the" \
  "replay played back alike."
echo "afl2: the front end was toured by its script, from the start-up movie to the quit question."
echo "afl2: the game history listed run 1's saved replay, and it played back alike from the panel."
echo "afl2: the campaign mission was won, settled in the hub and saved, and the save read back equal."
echo "afl2: two instances logged in to the online service as alice and bob and each saw the other" \
  "online in this game; alice hosted a lobby, bob found it by name and joined, and both replays" \
  "played back alone; the service kept their statistics and match reports, and alice read hers" \
  "back at her next login."
echo "afl2: two instances went from the main menu's game list into one match by clicks, alice" \
  "hosting and bob joining her row, and back to the post-game form, the leaderboard tab and the" \
  "saved replay's playback."
echo "afl2: the survival match was won, played back alike in a fresh user folder and from its" \
  "frame-300 save, and its progress was found by the next run."
