window.builtScript = true;
