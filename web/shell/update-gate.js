// Whether this copy is updated by the system's package manager: asked of the host once and
// kept for the life of the page (neither the marker files nor the variable change meanwhile).
(function (root) {
  'use strict';

  const MESSAGE = "Updates for this copy come from your system's package manager";

  function create() {
    let answer = null;
    return Object.freeze({
      MESSAGE,
      managed(invoke) {
        if (!answer) {
          answer = Promise.resolve()
            .then(() => invoke('package_managed', {}))
            .then((reply) => reply === true, () => false);  // no answer: the safe choice is to check
        }
        return answer;
      },
    });
  }

  const gate = create();
  root.QueltUpdateGate = Object.freeze({ MESSAGE, managed: gate.managed, create });
  if (typeof module !== 'undefined' && module.exports) module.exports = root.QueltUpdateGate;
})(typeof window !== 'undefined' ? window : globalThis);
