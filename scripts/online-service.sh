# What the online legs of `make run` share (sourced by scripts/run-online.sh and
# scripts/run-lobby.sh): our online service on a free port of 127.0.0.1 with a database in a
# folder of the leg's own, its port read from the line it prints, stopped by its pid; and the
# settings of a user folder whose front-end frames are paced by vertical sync.
#   start_online_service SERVICE DATAFOLDER SEEDFILE LOG
#     starts SERVICE (its output to LOG) and waits up to ten seconds for it to listen; sets
#     servicepid, and port (empty when it did not listen).
#   stop_online_service
#     SIGTERM to it; sets servicecode (its exit code) and empties servicepid.
#   write_vsync_settings USERFOLDER
#     the user folder's settings file, asking for vertical sync.

start_online_service() {
  mkdir -p "$2"
  "$1" --listen 127.0.0.1:0 --data "$2" --seed "$3" >"$4" 2>&1 &
  servicepid=$!
  port=""
  tries=0
  while [ "$tries" -lt 100 ]; do
    port=$(sed -n 's/^afl2online: listening tcp 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$4")
    [ -n "$port" ] && break
    kill -0 "$servicepid" 2>/dev/null || break
    sleep 0.1
    tries=$((tries + 1))
  done
}

stop_online_service() {
  kill -TERM "$servicepid" 2>/dev/null
  wait "$servicepid"
  servicecode=$?
  servicepid=""
}

write_vsync_settings() {
  mkdir -p "$1/AFL2/Settings"
  printf '%s\n' "-- Game settings, written by the game." "Settings =" "{" "	vsync = 1," "}" \
    >"$1/AFL2/Settings/configuration.lua"
}
