# AFL2 developer entry points. `make test` and `make run` are all a newcomer needs.
JOBS       ?= $(shell nproc)
TEST_DIR   := build/test
REL_DIR    := build/release
FUZZ_DIR   := build/fuzz
CMAKE_GEN  := -G Ninja

.PHONY: all deps test run golden bench fuzz lint lint-all clean configure-test configure-release

all: run

deps:
	@./scripts/deps.sh

# The test build keeps line tables only (-g1): the sanitizers' reports still name file and line,
# and the build folder is a fraction of its size with full debug information (some 70 GB).
configure-test: deps
	@cmake -S . -B $(TEST_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
	  -DAFL2_SANITIZE=ON -DAFL2_WERROR=ON -DAFL2_BUILD_TESTS=ON > /dev/null

configure-release: deps
	@cmake -S . -B $(REL_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
	  -DAFL2_BUILD_TESTS=OFF -DAFL2_BUILD_BENCH=ON > /dev/null

# Every test, built with AddressSanitizer, UndefinedBehaviorSanitizer and -Werror. The GL
# tests' rasteriser draws on the calling thread (many test programs share the machine). The leak
# checker does not follow the dynamic thread-local blocks of loaded libraries: the GL driver's
# loading leaves a stale one now and then, and scanning it crashed the checker at a test's exit.
test: configure-test
	@cmake --build $(TEST_DIR) -j $(JOBS)
	@cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0 \
	  LP_NUM_THREADS=$${LP_NUM_THREADS:-0} \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) || { $(CURDIR)/scripts/show-failed-tests.sh . ; exit 8; }

# The program's main job on the sample data in data/: a recorded headless match, then its
# playback with every checksum verified (MATCH_SECONDS of play), and the other runs of
# scripts/run-match.sh, whose pictures go to $(REL_DIR)/screenshots (the front end's
# frontend_*.png, the UI test card's test_card.png, the match's HUD with a squad selected
# hud.png, the plates and marks of the world side world_ui.png, the minimap with its blips and
# the cue of a point taken minimap.png; a second front-end tour plays run 1's replay from the
# game history's saved replays, the summary's "history:" line); last, a picture of the UI
# drawn off-screen through OpenGL (RENDER_OUT, a PNG file to open), one of the texts, debug
# drawing, statistics graph and a movie frame (TEXT_OUT), and one of the sample models (the
# building block, the crate and the default model) lit by a sun and two point lights, with rays
# picked on them and rain splash points sampled over the block (MODEL_OUT), and the soldier
# walking, three frames written beside ANIM_OUT (render_anim_f00.png, _f15 and _f30; the file
# ANIM_OUT itself is not written) with its bone matrices checked against its description, and
# raiders behind the sample field bunker in their occlusion classes' colours (OCCLUSION_OUT) and
# raiders recoloured by set_team_colour (TEAM_COLOUR_OUT), each checked at the raiders' places,
# and the ground of ash_fields seen from the south, lit by a sun, with its pond (GROUND_OUT, in the
# release folder). Between the match and the pictures every sample effect file is read back and
# the sample explosion is played over the null device on ash_fields (its summary line), then
# drawn over the ground as PNG frames (EXPLOSION_OUT). The run script's online leg
# (scripts/run-online.sh) starts the online service, bin/afl2online, beside the program; its
# lobby leg (scripts/run-lobby.sh) starts it again for two instances driven by UI scripts from
# the main menu's game list into one match with a computer player (on a four-player map the map
# tool, scenariomake, makes in a copy of the data) and back to the post-game form, the
# leaderboard tab and the saved replay (pictures lobby_game_list.png, lobby_setup.png and lobby_leaderboard.png).
MATCH_SECONDS ?= 30
RENDER_OUT ?= $(REL_DIR)/screenshots/render_ui.png
TEXT_OUT ?= $(REL_DIR)/screenshots/render_text.png
MODEL_OUT ?= $(REL_DIR)/screenshots/render_model.png
ANIM_OUT ?= $(REL_DIR)/screenshots/render_anim.png
ANIM_FRAMES := $(addprefix $(dir $(ANIM_OUT))render_anim_f,00.png 15.png 30.png)
OCCLUSION_OUT ?= $(REL_DIR)/screenshots/unit_occlusion.png
TEAM_COLOUR_OUT ?= $(REL_DIR)/screenshots/unit_team_colour.png
GROUND_OUT := Screenshots/ash_fields_ground.png
GROUND_MAP := Maps/FreeForAll/ash_fields.scenario
# The marks on the ground seen close: the road through the western ridge gap and the grass.
GAP_OUT := Screenshots/ash_fields_gap.png
GAP_CAMERA := -25 26 4 -25 0 44
# The sample explosion played over the null device on ash_fields, south of the ridge, then drawn
# over the ground for its first 1.5 s, a PNG frame each 30th of a second (EXPLOSION_OUT); then
# the other sample effects over the null device, one line for them all, and drawn over the ground
# into EFFECTS_OUT/<effect> (scripts/play-effects.sh);
# then the debris spray thrown into a physics world over the same ground; then the soldier's
# ragdoll falling onto a level spot of it, a PNG frame each 30th of a second until it froze and
# half a second more (RAGDOLL_OUT, tools/ragdollplay), and its summary line.
EXPLOSION_AT := 10 0 30
EXPLOSION_OUT ?= $(REL_DIR)/screenshots/explosion
EFFECTS_OUT ?= $(REL_DIR)/screenshots/effects
RAGDOLL_OUT ?= $(REL_DIR)/screenshots/ragdoll
run: configure-release
	@cmake --build $(REL_DIR) -j $(JOBS) --target afl2 afl2online replaychecksums afl2_textures \
	  afl2_models afl2_actions rendershot terrainshot fxmake fxplay ragdollplay scenariomake
	@./scripts/run-match.sh $(REL_DIR)/bin/afl2 $(MATCH_SECONDS)
	@$(REL_DIR)/tools/fxmake --check data/GameAssets/Data/art/fx | tail -n 1
	@$(REL_DIR)/tools/fxplay data/GameAssets/Data explosion_combo --map $(GROUND_MAP) \
	  --at $(EXPLOSION_AT) --seconds 3 | tail -n 1
	@rm -rf $(EXPLOSION_OUT) && mkdir -p $(EXPLOSION_OUT)
	@LP_NUM_THREADS=$${LP_NUM_THREADS:-4} $(REL_DIR)/tools/fxplay data/GameAssets/Data \
	  explosion_combo --map $(GROUND_MAP) --at $(EXPLOSION_AT) --seconds 1.5 \
	  --png $(EXPLOSION_OUT) | tail -n 1
	@LP_NUM_THREADS=$${LP_NUM_THREADS:-4} EFFECT_FRAMES=$(EFFECTS_OUT) ./scripts/play-effects.sh \
	  $(REL_DIR)/tools/fxplay data/GameAssets/Data --map $(GROUND_MAP)
	@$(REL_DIR)/tools/fxplay data/GameAssets/Data debris_spray --map $(GROUND_MAP) \
	  --at $(EXPLOSION_AT) --seconds 5 --physics | tail -n 1
	@rm -rf $(RAGDOLL_OUT) && mkdir -p $(RAGDOLL_OUT)
	@LP_NUM_THREADS=$${LP_NUM_THREADS:-4} $(REL_DIR)/tools/ragdollplay data/GameAssets/Data \
	  $(GROUND_MAP) --png $(RAGDOLL_OUT) | tail -n 1
	@mkdir -p $(dir $(RENDER_OUT)) && rm -f $(RENDER_OUT)
	@LP_NUM_THREADS=$${LP_NUM_THREADS:-4} $(REL_DIR)/tools/rendershot ui $(RENDER_OUT)
	@if [ -f $(RENDER_OUT) ]; then echo "render: the picture is $(RENDER_OUT)"; fi
	@mkdir -p $(dir $(TEXT_OUT)) && rm -f $(TEXT_OUT)
	@LP_NUM_THREADS=$${LP_NUM_THREADS:-4} $(REL_DIR)/tools/rendershot text $(TEXT_OUT)
	@if [ -f $(TEXT_OUT) ]; then echo "text: the picture is $(TEXT_OUT)"; fi
	@mkdir -p $(dir $(MODEL_OUT)) && rm -f $(MODEL_OUT)
	@LP_NUM_THREADS=$${LP_NUM_THREADS:-4} $(REL_DIR)/tools/rendershot model $(MODEL_OUT)
	@if [ -f $(MODEL_OUT) ]; then echo "model: the picture is $(MODEL_OUT)"; fi
	@mkdir -p $(dir $(ANIM_OUT)) && rm -f $(ANIM_FRAMES)
	@LP_NUM_THREADS=$${LP_NUM_THREADS:-4} $(REL_DIR)/tools/rendershot anim $(ANIM_OUT)
	@if [ -f $(lastword $(ANIM_FRAMES)) ]; then echo "animation: the pictures are $(ANIM_FRAMES)"; fi
	@mkdir -p $(dir $(OCCLUSION_OUT)) $(dir $(TEAM_COLOUR_OUT))
	@rm -f $(OCCLUSION_OUT) $(TEAM_COLOUR_OUT)
	@LP_NUM_THREADS=$${LP_NUM_THREADS:-4} $(REL_DIR)/tools/rendershot occlusion $(OCCLUSION_OUT)
	@LP_NUM_THREADS=$${LP_NUM_THREADS:-4} $(REL_DIR)/tools/rendershot teamcolour $(TEAM_COLOUR_OUT)
	@if [ -f $(OCCLUSION_OUT) ] && [ -f $(TEAM_COLOUR_OUT) ]; then \
	  echo "occlusion and team colour: the pictures are $(OCCLUSION_OUT) and $(TEAM_COLOUR_OUT)"; fi
	@mkdir -p $(REL_DIR)/$(dir $(GROUND_OUT)) && rm -f $(REL_DIR)/$(GROUND_OUT)
	@cd $(REL_DIR) && LP_NUM_THREADS=$${LP_NUM_THREADS:-4} ./tools/terrainshot \
	  $(CURDIR)/data/GameAssets/Data $(GROUND_MAP) $(GROUND_OUT)
	@rm -f $(REL_DIR)/$(GAP_OUT)
	@cd $(REL_DIR) && LP_NUM_THREADS=$${LP_NUM_THREADS:-4} ./tools/terrainshot \
	  $(CURDIR)/data/GameAssets/Data $(GROUND_MAP) $(GAP_OUT) $(GAP_CAMERA)

# Rewrites the golden checksum streams (tests/golden/ash_fields_match.txt) of the sample match and
# of the skirmish between computer players (tests/golden/ash_fields_skirmish.txt)
# as the release build records it, the golden trace of the weapons' fight
# (tests/golden/weapons_trace.txt), that of the squads in formation
# (tests/golden/squads_trace.txt), that of the production match
# (tests/golden/production_trace.txt) and the first records the scripted sample match hands to
# the visual side (tests/golden/ash_fields_dispatch.txt), and the command timeline of the sample
# soldier's walk and death actions (tests/golden/dca_timeline.txt). Only for a change of
# behaviour that is meant: commit the new files with the change.
golden: configure-release
	@cmake --build $(REL_DIR) -j $(JOBS) --target afl2 replaychecksums weapontrace squadtrace \
	  productiontrace dispatchtrace dcatimeline afl2_actions
	@./scripts/golden-stream.sh make $(REL_DIR)/bin/afl2 $(REL_DIR)/tools/replaychecksums data \
	  tests/golden/ash_fields_match.txt
	@./scripts/golden-stream.sh make-skirmish $(REL_DIR)/bin/afl2 $(REL_DIR)/tools/replaychecksums data \
	  tests/golden/ash_fields_skirmish.txt
	@$(REL_DIR)/tools/weapontrace >tests/golden/weapons_trace.txt.new && \
	  mv tests/golden/weapons_trace.txt.new tests/golden/weapons_trace.txt && \
	  echo "weapons trace: $$(wc -l <tests/golden/weapons_trace.txt) lines written to tests/golden/weapons_trace.txt"
	@$(REL_DIR)/tools/squadtrace >tests/golden/squads_trace.txt.new && \
	  mv tests/golden/squads_trace.txt.new tests/golden/squads_trace.txt && \
	  echo "squads trace: $$(wc -l <tests/golden/squads_trace.txt) lines written to tests/golden/squads_trace.txt"
	@$(REL_DIR)/tools/productiontrace >tests/golden/production_trace.txt.new && \
	  mv tests/golden/production_trace.txt.new tests/golden/production_trace.txt && \
	  echo "production trace: $$(wc -l <tests/golden/production_trace.txt) lines written to tests/golden/production_trace.txt"
	@$(REL_DIR)/tools/dispatchtrace >tests/golden/ash_fields_dispatch.txt.new && \
	  mv tests/golden/ash_fields_dispatch.txt.new tests/golden/ash_fields_dispatch.txt && \
	  echo "dispatch trace: $$(wc -l <tests/golden/ash_fields_dispatch.txt) lines written to tests/golden/ash_fields_dispatch.txt"
	@$(REL_DIR)/tools/dcatimeline >tests/golden/dca_timeline.txt.new && \
	  mv tests/golden/dca_timeline.txt.new tests/golden/dca_timeline.txt && \
	  echo "dca timeline: $$(wc -l <tests/golden/dca_timeline.txt) lines written to tests/golden/dca_timeline.txt"

# Release build, then every benchmark.
bench: configure-release
	@cmake --build $(REL_DIR) -j $(JOBS)
	@for b in $(REL_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

# Fuzz targets as libFuzzer binaries (clang, ASan); each runs FUZZ_SECONDS over its corpus.
FUZZ_SECONDS ?= 60
fuzz:
	@./scripts/deps.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DAFL2_SANITIZE=ON -DAFL2_FUZZ=ON -DAFL2_BUILD_TESTS=OFF > /dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target afl2_fuzzers
	@for f in $(FUZZ_DIR)/fuzz/fuzz_*; do [ -x "$$f" ] || continue; n=$$(basename $$f); \
	  mkdir -p $(FUZZ_DIR)/corpus/$$n; \
	  "$$f" -max_total_time=$(FUZZ_SECONDS) $(FUZZ_DIR)/corpus/$$n fuzz/corpus/$$n || exit 1; done

# clang-format and clang-tidy over the C++ files changed since the merge base with main
# (LINT_BASE=<rev>: against that revision); lint-all over every tracked C++ file.
lint: configure-test
	@./scripts/deps.sh lint
	@./scripts/lint.sh

lint-all: configure-test
	@./scripts/deps.sh lint
	@./scripts/lint.sh --all

clean:
	rm -rf build
