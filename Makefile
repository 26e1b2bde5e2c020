# QUILO: the two set-up commands (make play, make test) and the benchmarks.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(QUILO_WERROR),1)
  CMAKE_FLAGS += -DQUILO_WERROR=ON
endif

.PHONY: play test bench deps configure build clean

deps:
	@bash scripts/install-deps.sh

# The query asks CMake for its target graph (the layer check reads it).
configure: deps
	@mkdir -p $(BUILD)/.cmake/api/v1/query && touch $(BUILD)/.cmake/api/v1/query/codemodel-v2
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	cd $(BUILD)/game && ./quilo

# The skipped tests (those that need root, as an ordinary user) are counted
# with their reasons after the run, whatever its outcome.
test: build
	cd $(BUILD) && { ctest --output-on-failure -j $(JOBS) --timeout 600 --output-junit "$$PWD/Testing/junit.xml"; \
	  rc=$$?; python3 "$(CURDIR)/scripts/test-skips.py" "$$PWD/Testing/junit.xml"; exit $$rc; }

bench: build
	@cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	@bash scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD)
