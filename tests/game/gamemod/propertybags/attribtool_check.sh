#!/bin/sh
# attribtool on the sample mod and on changed copies of it:
#   the sample mod                    exit 0, "0 errors, 0 warnings, 0 unused keys"
#   its binary form (compile)         the same blueprint checksum as the text
#   a key no reader reads             exit 0, the key listed as unused
#   a file that does not parse        exit 1, the file named with line and column
#   a requirement template typo       exit 1, the file, table and entry named
#   two upgrades requiring each other exit 1, the circular dependency reported
#   a cost table missing a resource   exit 0, a warning naming the resource
#   a damaged tuning blueprint (text  exit 1, the file named with line and column (never the
#     and binary)                     fatal stop of a missing tuning bag)
#   a tuning blueprint without one    exit 1, the file and the bag named
#     of its tables
#   each kind of broken reference     exit 1, the file and the key named
#   names that differ only in case    exit 1, both files named and refused
#   compile over a link to itself     exit 1, the link named
#   attribtool_check.sh <attribtool> <sample folder>
set -u
tool=$1
sample=$2
data="$sample/../.."  # the copies below read the sample's art (marker files)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
expect() {  # expect <description> <expected exit> <expected text> <output file> <exit>
  if [ "$5" -ne "$2" ] || ! grep -qF "$3" "$4"; then
    echo "$1: exit $5 (expected $2), expected '$3'; it printed:"
    sed 's/^/  /' "$4"
    failed=1
  else
    echo "$1: ok"
  fi
}

"$tool" check "$sample" >"$work/sample.txt" 2>&1
expect "sample mod" 0 "attribtool: 0 errors, 0 warnings, 0 unused keys" "$work/sample.txt" $?
checksum=$(sed -n 's/^attribtool: .* groups, blueprint checksum //p' "$work/sample.txt")

"$tool" compile "$sample" "$work/binary" >"$work/compile.txt" 2>&1
expect "compiled sample mod" 0 "blueprint checksum $checksum" "$work/compile.txt" $?
"$tool" check --data "$data" "$work/binary" >"$work/binary.txt" 2>&1
expect "binary sample mod" 0 "blueprint checksum $checksum" "$work/binary.txt" $?

cp -r "$sample" "$work/junk"
sed -i 's/^\tdata_version = 1,/\tdata_version = 1,\n\tnot_a_key = 2,/' "$work/junk/Tuning/tuning.attr"
"$tool" check --data "$data" "$work/junk" >"$work/junk.txt" 2>&1
expect "unused key" 0 "unused: tuning\\tuning: world.not_a_key" "$work/junk.txt" $?

cp -r "$sample" "$work/broken"
printf 'attrib 1\nsquad_name_bag = { name_01 = }\n' >"$work/broken/squad_name_sets/broken.attr"
"$tool" check --data "$data" "$work/broken" >"$work/broken.txt" 2>&1
expect "broken file" 1 "broken.attr:2:30: expected a value" "$work/broken.txt" $?
cp -r "$sample" "$work/typo"
sed -i 's/required_player_upgrade/required_player_upgrad/' "$work/typo/SBPs/vendrake/cinder_assault.attr"
"$tool" check --data "$data" "$work/typo" >"$work/typo.txt" 2>&1
expect "requirement typo" 1 "sbps\\vendrake\\cinder_assault: squad_requirement_ext.requirement_table[0]: unknown requirement template" "$work/typo.txt" $?

cp -r "$sample" "$work/cycle"
sed -i 's/^\trequirements = {},$/\trequirements = { <requirements\\required_player_upgrade> { upgrade_name = "upgrade\\vendrake\\longer_fuses" } },/' "$work/cycle/Upgrade/vendrake/tempered_plates.attr"
"$tool" check --data "$data" "$work/cycle" >"$work/cycle.txt" 2>&1
expect "circular upgrades" 1 "UpgradePrerequisites (upgrade\\vendrake\\tempered_plates) has circular dependency" "$work/cycle.txt" $?

cp -r "$sample" "$work/cost"
sed -i 's/, grakka = 0 },$/ },/' "$work/cost/EBPs/vendrake/ashkeep.attr"
"$tool" check --data "$data" "$work/cost" >"$work/cost.txt" 2>&1
expect "cost without grakka" 0 "ebps\\vendrake\\ashkeep: cost_ext.time_cost.cost.grakka: absent, so it costs the most (50000)" "$work/cost.txt" $?
# mutated <case> <expected text> <sed script> <file below the sample>: check of a changed copy
mutated() {
  cp -r "$sample" "$work/$1"
  sed -i "$3" "$work/$1/$4"
  "$tool" check --data "$data" "$work/$1" >"$work/$1.txt" 2>&1
  expect "$1" 1 "$2" "$work/$1.txt" $?
}
mutated tuning_truncated "tuning.attr:11:" '11,$d' Tuning/tuning.attr
mutated tuning_without_a_table "tuning\\tuning: the required bag 'world' is missing from" \
  's/^world = {/not_world = {/' Tuning/tuning.attr
mutated missing_weapon_family \
  'weapons\weapon\cinder_glaive: weapon_bag.weapon_family: no blueprint is named' \
  's/weapon_family\\melee/weapon_family\\none/' weapons/Weapon/cinder_glaive.attr
mutated missing_unit \
  "sbps\\vendrake\\ember_line: squad_loadout_ext.unit_list[0].type: no blueprint is named" \
  's/ebps\\vendrake\\ember_rifleman/ebps\\vendrake\\none/' SBPs/vendrake/ember_line.attr
mutated unit_of_wrong_type \
  "sbps\\vendrake\\ember_line: squad_loadout_ext.unit_list[0].type: 'sbps\\vendrake\\ember_line' is a blueprint of group type 1, not of type 0" \
  's/ebps\\vendrake\\ember_rifleman/sbps\\vendrake\\ember_line/' SBPs/vendrake/ember_line.attr
mutated missing_hardpoint_weapon \
  'ebps\vendrake\ember_picket: combat_ext.hardpoints[0].weapon_table[0].weapon: no blueprint is named' \
  's/weapons\\weapon\\ember_carbine/weapons\\weapon\\none/' EBPs/vendrake/ember_picket.attr
mutated hardpoint_weapon_of_wrong_type \
  'ebps\vendrake\ember_picket: weapon property bag sbps\vendrake\ember_line is invalid' \
  's/weapons\\weapon\\ember_carbine/sbps\\vendrake\\ember_line/' EBPs/vendrake/ember_picket.attr
mutated missing_race 'ebps\vendrake\ember_picket: type_ext.race: no blueprint is named' \
  's/racebps\\vendrake/racebps\\none/' EBPs/vendrake/ember_picket.attr
mutated bad_race_id 'racebps\ordovar: race_bag.race_id 300 is outside 0..255' \
  's/race_id = 1,/race_id = 300,/' RaceBPs/ordovar.attr
mutated missing_squad_ability \
  "sbps\\vendrake\\ember_line: squad_ability_ext.abilities[0]: no blueprint is named" \
  's/ability\\vendrake\\rally_cry/ability\\vendrake\\none/' SBPs/vendrake/ember_line.attr
mutated missing_squad_name_set \
  "sbps\\vendrake\\ember_line: squad_ui_ext.squad_name_set: no blueprint is named" \
  's/squad_name_sets\\vendrake_squads/squad_name_sets\\none/' SBPs/vendrake/ember_line.attr

# The binary tuning blueprint cut short.
cp -r "$work/binary" "$work/binary_tuning"
head -c 200 "$work/binary/Tuning/tuning.attrb" >"$work/binary_tuning/Tuning/tuning.attrb"
"$tool" check --data "$data" "$work/binary_tuning" >"$work/binary_tuning.txt" 2>&1
expect "binary tuning truncated" 1 "tuning\\tuning: AttribTool:Tuning\\tuning.attrb: chunk container:" "$work/binary_tuning.txt" $?

# Two files whose names differ only in case: a folder listing gives one; both are refused.
cp -r "$sample" "$work/case"
cp "$work/case/SBPs/vendrake/ember_line.attr" "$work/case/SBPs/vendrake/Ember_Line.attr"
"$tool" check --data "$data" "$work/case" >"$work/case.txt" 2>&1
expect "names differing in case" 1 "SBPs\\vendrake\\Ember_Line.attr', 'AttribTool:SBPs\\vendrake\\ember_line.attr' name the same blueprint; none of them is loaded" "$work/case.txt" $?

# compile over a folder holding a link to itself.
cp -r "$sample" "$work/loop"
ln -s loop.attr "$work/loop/Tuning/loop.attr"
"$tool" compile "$work/loop" "$work/loop_out" >"$work/loop.txt" 2>&1
expect "compile over a link loop" 1 "attribtool: cannot read '$work/loop/Tuning/loop.attr'" "$work/loop.txt" $?
exit "$failed"
