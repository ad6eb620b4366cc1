# The two commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc)
RUN_ARGS ?=
WERROR ?= OFF
# `make fuzz`: each fuzz program's budget, whichever comes first.
FUZZ_SECONDS ?= 3600
FUZZ_RUNS ?= 10000000

.PHONY: run test deps release asan bench fuzz format clean web web-test web-play

deps:
	@scripts/install-deps

release: deps
	@cmake --preset release -DLB_WERROR=$(WERROR) >/dev/null
	@cmake --build --preset release -j $(JOBS)

asan: deps
	@cmake --preset asan -DLB_WERROR=$(WERROR) >/dev/null
	@cmake --build --preset asan -j $(JOBS)

run: release
	@scripts/run-game $(RUN_ARGS)

test: release asan
	@ctest --preset release -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

bench: release
	@for b in build/release/bench/bench_*; do $$b; done

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz --target fuzz_all -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_RUNS=$(FUZZ_RUNS) scripts/fuzz

# The browser build (build/web/): the libraries from Debian's source packages (scripts/web-deps,
# once, into build/web-deps/), the generated media from the native tools, then the web preset.
web: deps
	@JOBS=$(JOBS) scripts/web-deps
	@cmake --preset release -DLB_WERROR=$(WERROR) >/dev/null
	@cmake --build --preset release -j $(JOBS) --target lb_assets lb_page_assets
	@cmake --preset web >/dev/null
	@cmake --build --preset web -j $(JOBS)

# The headless game under Node against the native one: 10 seeds x 120 s (scripts/web-test).
web-test: web
	@cmake --build --preset release -j $(JOBS) --target lanebeat
	@scripts/web-test --jobs $(JOBS)

# The browser game played through in headless Chromium, served by our own server
# (tests/web/play-through.py); screenshots, events and logs in build/web-play/.
web-play: web
	@cmake --build --preset release -j $(JOBS) --target lanebeat-server
	@tests/web/play-through.py

# Rewrites the C++ sources with .clang-format; `scripts/format --check` only reports.
format: deps
	@scripts/format

clean:
	rm -rf build
