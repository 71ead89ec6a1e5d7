#!/bin/sh
# attribtool on the sample mod and on changed copies of it:
#   the sample mod                    exit 0, "0 errors, 0 warnings, 0 unused keys"
#   its binary form (compile)         the same blueprint checksum as the text
#   a key no reader reads             exit 0, the key listed as unused
#   a file that does not parse        exit 1, the file named with line and column
#   a requirement template typo       exit 1, the file, table and entry named
#   two upgrades requiring each other exit 1, the circular dependency reported
#   a cost table missing a resource   exit 0, a warning naming the resource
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
exit "$failed"
