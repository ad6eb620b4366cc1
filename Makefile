# The two commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc)
RUN_ARGS ?=
WERROR ?= OFF

.PHONY: run test deps release asan bench clean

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

clean:
	rm -rf build
